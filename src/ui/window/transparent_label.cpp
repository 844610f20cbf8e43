#include "window/transparent_label.h"

#include <QMouseEvent>
#include <QPalette>

namespace shibei::ui {

QLabel* makeTransparentLabel(QWidget* parent, const QString& text, const QColor& colour,
                             Qt::Alignment alignment, bool wordWrap) {
    auto* label = new QLabel(parent);
    setUpTransparentLabel(*label, text, colour, alignment, wordWrap);
    return label;
}

void setUpTransparentLabel(QLabel& label, const QString& text, const QColor& colour,
                           Qt::Alignment alignment, bool wordWrap) {
    // Jobs write counter texts here: never read them as rich text.
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
    label.setAlignment(alignment);
    label.setWordWrap(wordWrap);
    label.setFrameShape(QFrame::NoFrame);
    label.setAutoFillBackground(false);
    label.setFocusPolicy(Qt::NoFocus);
    QPalette look = label.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        look.setColor(group, QPalette::WindowText, colour);
    }
    label.setPalette(look);
}

int CounterLabel::failureLineTop() const {
    // The label's text stands at its top: the figures of new and present files take two lines.
    return contentsRect().top() + margin() + 2 * fontMetrics().lineSpacing();
}

void CounterLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Kept here: it must not start a move of the window either.
        event->accept();
        if (m_failureLineShown && event->position().y() >= failureLineTop()) {
            emit failureLinePressed();
        } else {
            emit pressed();
        }
        return;
    }
    QLabel::mousePressEvent(event);
}

} // namespace shibei::ui
