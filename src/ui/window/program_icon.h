#pragma once

// The program's icon, the bundled image "DEFAULT_ICON" (163 x 128), as the window and the tray
// use it: once at 32 x 32 (large) and once at 16 x 16 (small).

#include <QIcon>

namespace shibei::ui {

inline constexpr const char* IconResource = ":/DEFAULT_ICON";

QIcon programIcon();

} // namespace shibei::ui
