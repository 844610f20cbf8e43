#include "window/link_box.h"

#include <QMouseEvent>
#include <QPalette>

namespace shibei::ui {

LinkBox::LinkBox(const QString& caption, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(caption);
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Its own face in the button colour, unlike the transparent labels.
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, look.color(QPalette::Button));
    setPalette(look);
    showColour();
}

void LinkBox::setVisited(bool visited) {
    m_visited = visited;
    showColour();
}

void LinkBox::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    showColour();
    QLabel::enterEvent(event);
}

void LinkBox::leaveEvent(QEvent* event) {
    m_hovered = false;
    showColour();
    QLabel::leaveEvent(event);
}

void LinkBox::mousePressEvent(QMouseEvent* event) {
    // Kept here: a press on the box must not reach the window's background behind it.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        emit pressed();
    }
}

void LinkBox::showColour() {
    QPalette look = palette();
    const QColor colour = m_hovered ? HoverColour : m_visited ? VisitedColour : NormalColour;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        look.setColor(group, QPalette::WindowText, colour);
    }
    setPalette(look);
}

} // namespace shibei::ui
