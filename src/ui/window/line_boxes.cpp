#include "window/line_boxes.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include "text_codec.h"
#include "window/start_folder.h"

namespace shibei::ui {

namespace {

constexpr const char* Scheme = "http://";

// A box loses the focus to another control or another window; opening a menu (its own editing
// menu included) does not take the focus away from it.
bool lostFocus(const QFocusEvent& event) {
    return event.reason() != Qt::PopupFocusReason;
}

} // namespace

text::Text normalizeAddress(const text::Text& address) {
    return text::concatText({Scheme, text::replaceText(address, Scheme)});
}

void setBoxText(QLineEdit& box, const QString& text) {
    if (box.text() != text) {
        box.setText(text);
    }
}

AddressBox::AddressBox(QWidget* parent) : QLineEdit(parent) {}

void AddressBox::focusOutEvent(QFocusEvent* event) {
    // Before the line edit's own handling, which tells editingFinished with the text it finds.
    if (lostFocus(*event)) {
        setBoxText(*this, toQString(normalizeAddress(toText(text()))));
    }
    QLineEdit::focusOutEvent(event);
}

void AddressBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        clear();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

FolderBox::FolderBox(QWidget* parent) : QLineEdit(parent) {}

void FolderBox::focusOutEvent(QFocusEvent* event) {
    // Only the empty text: a box of blanks is the user's and stays.
    if (lostFocus(*event) && text().isEmpty()) {
        setBoxText(*this, startFolder());
    }
    QLineEdit::focusOutEvent(event);
}

} // namespace shibei::ui
