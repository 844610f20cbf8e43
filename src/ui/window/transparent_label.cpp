#include "window/transparent_label.h"

#include <QPalette>

namespace shibei::ui {

QLabel* makeTransparentLabel(QWidget* parent, const QString& text, const QColor& colour,
                             Qt::Alignment alignment, bool wordWrap) {
    auto* label = new QLabel(parent);
    // Jobs write counter texts here: never read them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(alignment);
    label->setWordWrap(wordWrap);
    label->setFrameShape(QFrame::NoFrame);
    label->setAutoFillBackground(false);
    label->setFocusPolicy(Qt::NoFocus);
    QPalette look = label->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        look.setColor(group, QPalette::WindowText, colour);
    }
    label->setPalette(look);
    return label;
}

} // namespace shibei::ui
