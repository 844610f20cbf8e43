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

void ListBox::markFailed(int start, int end, const QString& reason) {
    QTextCursor range(document());
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat failed;
    failed.setForeground(FailedRed);
    failed.setToolTip(reason);
    range.mergeCharFormat(failed);
}

bool ListBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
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
