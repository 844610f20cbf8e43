#pragma once

// The input boxes' own behaviour: the address box is normalised when it loses the focus and
// emptied by a double-click, the folder box is refilled with its start folder (start_folder.h)
// when it loses the focus empty, the browse button puts a chosen folder into the folder box, and
// a link dropped on the window fills the address box.
//
// Thread: the window's thread. Each filter is owned by the widget it watches.

#include "text/text.h"

class QLineEdit;
class QPushButton;

namespace shibei::ui {

class MainWindow;

// The text with every "http://" (lower case only) removed and one put in front.
text::Text normalizeAddress(const text::Text& address);

void installAddressBox(QLineEdit& addressBox);
void installFolderBox(QLineEdit& folderBox);
void connectBrowseButton(QPushButton& browseButton, QLineEdit& folderBox);

// The above, the keys and the moving by the background, on the main window's controls.
void attachInputs(MainWindow& window);

} // namespace shibei::ui
