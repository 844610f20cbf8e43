#pragma once

// The input boxes' own behaviour: the address box is normalised when it loses the focus and
// emptied by a double-click, the folder box is refilled with its start folder (start_folder.h)
// when it loses the focus empty, and the browse button puts a chosen folder into the folder box.
//
// Thread: the window's thread.

#include <QLineEdit>

#include "text/text.h"

class QPushButton;

namespace shibei::ui {

class MainWindow;

// The text with every "http://" (lower case only) removed and one put in front.
text::Text normalizeAddress(const text::Text& address);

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

void connectBrowseButton(QPushButton& browseButton, QLineEdit& folderBox);

// The browse button, the keys, the moving by the background and the address drop, on the main
// window's controls.
void attachInputs(MainWindow& window);

} // namespace shibei::ui
