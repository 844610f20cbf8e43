#pragma once

// Which presses on the main window land on its own background rather than on a control. Labels
// count as controls here: they hand their presses on to the window, but a press on one is not a
// press on the background.

#include <QPoint>
#include <QWidget>

namespace shibei::ui {

// position is in the window's coordinates.
inline bool isWindowBackground(const QWidget& window, const QPoint& position) {
    return window.rect().contains(position) && window.childAt(position) == nullptr;
}

} // namespace shibei::ui
