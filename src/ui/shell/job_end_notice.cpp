/*
 * Builds the job-end message from the saved and failed counts, and connects the window's jobEnded
 * signal to a shower that runs only while the window is hidden or minimised. The tray overload
 * shows that message through the icon for ten seconds, as a warning when any link failed.
 */
#include "shell/job_end_notice.h"

#include <QCoreApplication>

#include <utility>

#include "window/main_window.h"

namespace shibei::ui {

namespace {

constexpr int NoticeMilliseconds = 10000;

} // namespace

QString jobEndText(int saved, int failed) {
    QString text = QString::fromUtf8("下载结束：新下载 %1 个文件").arg(saved);
    // With no failures the failure clause is left out, so (3, 0) reads 下载结束：新下载 3 个文件。
    if (failed > 0) {
        text += QString::fromUtf8("，失败 %1 个").arg(failed);
    }
    return text + QString::fromUtf8("。");
}

void connectJobEndNotice(MainWindow& window, QObject& owner, NoticeShower show) {
    QObject::connect(&window, &MainWindow::jobEnded, &owner,
                     [&window, show = std::move(show)](int saved, int failed) {
                         if (window.isVisible() && !window.isMinimized()) {
                             return;
                         }
                         show(jobEndText(saved, failed), failed > 0);
                     });
}

void connectJobEndNotice(MainWindow& window, QSystemTrayIcon& icon) {
    connectJobEndNotice(window, icon, [&icon](const QString& text, bool anyFailed) {
        icon.showMessage(QCoreApplication::applicationName(), text,
                         anyFailed ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                         NoticeMilliseconds);
    });
}

} // namespace shibei::ui
