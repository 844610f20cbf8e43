#pragma once

// The window's choices that outlive a run: the folder, the format, the harvest check box and the
// number of transfers, in the program's own settings file. Nothing else of the program writes
// under the user's configuration folder.
//
// Thread: the window's thread. The settings object is a child of the window.

#include "window/settings_file.h"

namespace shibei::ui {

class MainWindow;

// Puts the remembered choices into the window, then writes each later change. A remembered
// folder that is no folder any more, a format the box does not offer and a number of transfers
// outside 1..16 are passed over: the window keeps what it has.
void attachRememberedSettings(MainWindow& window);

// Writes what has changed and is not written yet. The settings file is otherwise written from
// the event loop, and the process ends without destructors.
void saveRememberedSettings(MainWindow& window);

} // namespace shibei::ui
