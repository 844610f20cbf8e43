#pragma once

// The program's start-up and shutdown around the main window.
//
// Thread: the main thread, which becomes the user-interface thread.

#include <memory>

namespace shibei::ui {

class MainWindow;
class TrayIcon;

// Runs the whole program. --help and --version are answered first, without a display. Then the
// executable's folder becomes the current directory, the browser services and the application
// come up with Qt's Chinese texts, the window is made hidden, the created handler runs, an
// address among the arguments fills the address box, the window shows, and the event loop runs
// until the window closes. Then the remembered settings are written and the process ends at once,
// without waiting for running jobs; this function does not return except with --help, --version
// or an error code when the window cannot be made.
int runApp(int argc, char* argv[]);

// The application's own record: name "拾贝画匣", version 3.0.0.0, description and desktop entry.
void describeApplication();

// The created handler: switches the control skin on, fills the folder box with its start folder,
// puts the remembered settings in, and adds the tray icon with its job-end messages, which the
// caller keeps until the program ends.
std::unique_ptr<TrayIcon> onWindowCreated(MainWindow& window);

} // namespace shibei::ui
