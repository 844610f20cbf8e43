#pragma once

// What the web engine needs to know before the application object exists: run as root, it starts
// only without its sandbox (said once on stderr, in our words only), and its start-up report and
// Chromium's log lines stay off stderr unless SHIBEI_RENDER_LOG=1 asks for them. Settings the user
// made in the environment are left as they are.
//
// Thread: the main thread, before QApplication.

namespace shibei::ui {

void prepareWebEngine();

} // namespace shibei::ui
