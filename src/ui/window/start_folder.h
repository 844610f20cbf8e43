#pragma once

// The folder that the folder box starts with, and that it takes again when it is left empty.
// Installed, the program's folder is /usr/bin or the like, which is no place for a user's images
// and which the user may not write to.
//
// Thread: the window's thread.

#include <QString>

namespace shibei::ui {

// startFolderFor the current directory, which start-up made the program's folder.
QString startFolder();

// programFolder when the user may write to it; otherwise the user's pictures folder (XDG's
// PICTURES, else ~/Pictures), made when it is missing, or the home folder when it cannot be.
QString startFolderFor(const QString& programFolder);

} // namespace shibei::ui
