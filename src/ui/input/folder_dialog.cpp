#include "input/folder_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QWindow>

#include "text_codec.h"

namespace shibei::ui {

namespace {

// Qt's dialog writes its history, places and view into ~/.config/QtProject.conf from its
// destructor, and nothing switches that off. The program writes no file but its own settings, so
// its one dialog is made on first use and never destroyed: the process ends without destructors
// (app.h), and the dialog has no parent that could take it along.
QFileDialog& folderDialog() {
    static QFileDialog* const dialog = [] {
        auto* made = new QFileDialog;
        made->setFileMode(QFileDialog::Directory);
        made->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        made->setWindowModality(Qt::ApplicationModal);
        return made;
    }();
    return *dialog;
}

} // namespace

text::Text browseForFolder(const QString& title) {
    QFileDialog& dialog = folderDialog();
    dialog.setWindowTitle(title);
    // Nothing chosen at first: the dialog opens at the top of the user's own files each time.
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(QString());
    // Over the active window as its transient, not its child: a parent would delete the dialog.
    const QWidget* over = QApplication::activeWindow();
    dialog.winId();
    dialog.windowHandle()->setTransientParent(over != nullptr ? over->windowHandle() : nullptr);
    if (over != nullptr) {
        dialog.adjustSize();
        dialog.move(over->frameGeometry().center() - dialog.rect().center());
    }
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
