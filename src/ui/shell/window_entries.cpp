#include "shell/window_entries.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>

#include "job_view/window_job_view.h"
#include "shell/popup_menu.h"
#include "window/line_boxes.h"
#include "window/main_window.h"

namespace shibei::ui {

namespace {

// The separator above "关闭程序", or nullptr (the end) when the menu has none.
QAction* closingGroup(const QMenu& menu) {
    const QList<QAction*> entries = menu.actions();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i]->objectName() == QString::fromUtf8(CloseEntryName)) {
            return i > 0 && entries[i - 1]->isSeparator() ? entries[i - 1] : entries[i];
        }
    }
    return nullptr;
}

// The folder box's text as a folder: relative to the current directory, as the jobs read it.
QString folderOfBox(const MainWindow& window) {
    const QString text = window.folderBox()->text();
    return text.isEmpty() ? QString() : QFileInfo(text).absoluteFilePath();
}

} // namespace

void addWindowEntries(QMenu& menu, MainWindow& window) {
    QAction* before = closingGroup(menu);

    const QString folder = folderOfBox(window);
    auto* open = new QAction(QString::fromUtf8(OpenFolderEntry), &menu);
    open->setObjectName(QString::fromUtf8(OpenFolderEntry));
    open->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir());
    QObject::connect(open, &QAction::triggered, &menu,
                     [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });

    auto* transfers = new QMenu(QString::fromUtf8(TransfersMenuName), &menu);
    transfers->setObjectName(QString::fromUtf8(TransfersMenuName));
    auto* choices = new QActionGroup(transfers);
    for (const int count : TransferChoices) {
        QAction* choice = transfers->addAction(QString::number(count));
        choice->setCheckable(true);
        choice->setChecked(count == window.transfers());
        choices->addAction(choice);
        QObject::connect(choice, &QAction::triggered, &window,
                         [&window, count] { window.setTransfers(count); });
    }

    // Offered once a job has failed links; disabled until then, so that the menu keeps its shape.
    auto* retry = new QAction(QString::fromUtf8(RetryEntryName), &menu);
    retry->setObjectName(QString::fromUtf8(RetryEntryName));
    retry->setEnabled(canRetryFailed(window));

    menu.insertSeparator(before);
    menu.insertAction(before, open);
    menu.insertMenu(before, transfers);
    menu.insertAction(before, retry);
}

} // namespace shibei::ui
