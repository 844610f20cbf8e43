#include "engine/interrupt_cleanup.h"
#include "shell/app.h"

int main(int argc, char* argv[]) {
    // Qt installs nothing for these signals, and Qt WebEngine starts Chromium with its signal
    // set-up turned off, so the handlers stay the program's own.
    shibei::engine::installSignalHandling();
    return shibei::ui::runApp(argc, argv);
}
