#pragma once

// What the window's inputs do beyond their own boxes (window/line_boxes.h): the browse button
// puts a chosen folder into the folder box, and the keys, the moving by the background and the
// address drop are installed on the window.
//
// Thread: the window's thread.

class QLineEdit;
class QPushButton;

namespace shibei::ui {

class MainWindow;

void connectBrowseButton(QPushButton& browseButton, QLineEdit& folderBox);

// The browse button, the keys, the moving by the background and the address drop, on the main
// window's controls.
void attachInputs(MainWindow& window);

} // namespace shibei::ui
