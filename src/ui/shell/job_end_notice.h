#pragma once

// The tray's message when a job ends while the main window is hidden or minimised: the user who
// sent the window away still learns that the images are there, and how many failed.
//
// Thread: the window's thread; MainWindow::jobEnded arrives there from WindowJobView.

#include <QString>
#include <QSystemTrayIcon>

#include <functional>

namespace shibei::ui {

class MainWindow;

// The message's text for a job's counts.
QString jobEndText(int saved, int failed);

// Shows a message: its text and whether anything failed (a warning rather than information).
using NoticeShower = std::function<void(const QString& text, bool anyFailed)>;

// From now on, each job that ends while the window is hidden or minimised calls show, for as long
// as owner lives.
void connectJobEndNotice(MainWindow& window, QObject& owner, NoticeShower show);

// The same through the tray icon's own messages, titled with the program's name, for as long as
// the icon lives.
void connectJobEndNotice(MainWindow& window, QSystemTrayIcon& icon);

} // namespace shibei::ui
