#include "list_box.h"

#include <QScrollBar>
#include <QTextCursor>

#include "edit_look.h"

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
}

void ListBox::appendExactly(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // insertText turns "\r\n", "\r" and "\n" into block breaks, so nothing else needs mapping.
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace shibei::ui
