#pragma once

// The program's own settings file: the window's remembered choices and the batch's folder.

#include <QString>

namespace shibei::ui {

// $XDG_CONFIG_HOME/shibei/shibei.conf, ~/.config/shibei/shibei.conf by default.
QString settingsFilePath();

} // namespace shibei::ui
