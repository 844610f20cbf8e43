#pragma once

// The folder dialog behind the browse button: Qt's own folder chooser, so that it wears the
// control skin like every other window of the program. One dialog serves the whole run.
//
// Thread: the window's thread. The dialog is modal: every other window of the program takes no
// input until it closes, while jobs keep writing to the main window.

#include <QString>

#include "text/text.h"

namespace shibei::ui {

// Shows the dialog with title over the active window and waits for it to close. The chosen
// folder's path (no trailing separator except for the root), or the empty text when cancelled.
text::Text browseForFolder(const QString& title);

} // namespace shibei::ui
