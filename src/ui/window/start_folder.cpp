#include "window/start_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "engine/files.h"
#include "text_codec.h"

namespace shibei::ui {

QString startFolder() {
    return startFolderFor(toQString(engine::currentDirectory()));
}

QString startFolderFor(const QString& programFolder) {
    // QFileInfo asks the system (access), which also knows read-only mounts and root's rights;
    // no test file is written to find out.
    const QFileInfo program(programFolder);
    if (!programFolder.isEmpty() && program.isDir() && program.isWritable()) {
        return programFolder;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir().mkpath(pictures)) {
        return QDir::toNativeSeparators(QDir::cleanPath(pictures));
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

} // namespace shibei::ui
