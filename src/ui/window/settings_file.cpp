/*
 * Gives the path of the program's settings file inside the user's configuration folder.
 */
#include "window/settings_file.h"

#include <QStandardPaths>

namespace shibei::ui {

QString settingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/shibei/shibei.conf");
}

} // namespace shibei::ui
