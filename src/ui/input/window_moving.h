#pragma once

// Moving the main window by a left press on its own background or on the progress bar, as by
// its caption. Presses on labels, the link box and other controls do not move it.
//
// Thread: the window's thread. The filter is owned by the window.

class QWidget;

namespace shibei::ui {

void installWindowMoving(QWidget& window, QWidget& progressBar);

} // namespace shibei::ui
