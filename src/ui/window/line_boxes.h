#pragma once

// The window's two line boxes and their own behaviour: the address box is normalised when it
// loses the focus and emptied by a double-click, the folder box is refilled with its start
// folder (start_folder.h) when it loses the focus empty.
//
// Thread: the window's thread.

#include <QLineEdit>

#include "text/text.h"

namespace shibei::ui {

// The text with every "http://" (lower case only) removed and one put in front.
text::Text normalizeAddress(const text::Text& address);

// Puts text into a box unless it holds it already, so that the caret, the selection and undo
// survive.
void setBoxText(QLineEdit& box, const QString& text);

// 编辑框4.
class AddressBox : public QLineEdit {
public:
    explicit AddressBox(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// 编辑框2.
class FolderBox : public QLineEdit {
public:
    explicit FolderBox(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace shibei::ui
