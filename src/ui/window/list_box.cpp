/*
 * Sets up the light-grey, wrapping list boxes that jobs append to, colours chosen character ranges
 * with a tooltip, and shows those tooltips on hover. Both mark methods pass through mark, which
 * writes the tooltip into the text's character format, and event reads it back from the character
 * under the pointer.
 */
#include "window/list_box.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolTip>

#include "window/edit_look.h"

namespace shibei::ui {

ListBox::ListBox(QWidget* parent) : QPlainTextEdit(parent) {
    applyEditLook(*this, Background);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Long lines wrap at the box's width, breaking inside a word only when one word is wider than
    // a line, so the horizontal scroll bar is never needed.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab walks the window's keyboard order; Enter stays here as a line break.
    setTabChangesFocus(true);
    // Jobs add thousands of lines; an undo history of them would only grow with every job.
    setUndoRedoEnabled(false);
}

} // namespace shibei::ui

namespace shibei::ui {

namespace {

void mark(QTextDocument* document, int start, int end, const QColor& colour,
          const QString& tooltip) {
    QTextCursor range(document);
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat look;
    look.setForeground(colour);
    look.setToolTip(tooltip);
    // Merging changes only the colour and tooltip and keeps the rest of each character's format.
    range.mergeCharFormat(look);
}

} // namespace

void ListBox::markFailed(int start, int end, const QString& reason) {
    mark(document(), start, end, FailedRed, reason);
}

void ListBox::markAlreadyThere(int start, int end) {
    mark(document(), start, end, AlreadyThereGrey, QString::fromUtf8("已存在"));
}

bool ListBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The help event's position is in the box's own coordinates, but cursorForPosition expects
        // viewport coordinates; unmapped, the frame's offset would pick a neighbouring character.
        const QPoint inViewport = viewport()->mapFrom(this, help->pos());
        const QString reason = cursorForPosition(inViewport).charFormat().toolTip();
        if (reason.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), reason, this);
        }
        return true;
    }
    return QPlainTextEdit::event(event);
}

} // namespace shibei::ui
