#include "folder_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include "text_codec.h"

namespace shibei::ui {

text::Text browseForFolder(const QString& title) {
    // Nothing chosen at first: the dialog opens at the top of the user's own files.
    QFileDialog dialog(QApplication::activeWindow(), title, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return {};
    }
    return toText(QDir::toNativeSeparators(QDir::cleanPath(chosen.first())));
}

} // namespace shibei::ui
