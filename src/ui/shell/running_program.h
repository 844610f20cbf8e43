#pragma once

// One program a user and settings folder: a later `shibei ADDRESS` hands its address to the
// program that runs already and ends, so that there is never a second window or tray icon.
//
// The two meet on a local socket named after the settings folder (so a test or a second user
// with a home of its own runs apart). The later start writes the address as one line of UTF-8
// and waits for one byte back, which the running program sends once it has taken the address.
//
// Thread: the main thread; handOver also runs on any thread without an event loop.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace shibei::ui {

// The socket's name for the settings folder this process uses.
QString runningProgramName();

// Gives address (possibly empty: the window is only brought forward) to the program listening
// under name. True when it took it; false when nobody listens or it does not answer in time.
bool handOver(const QString& name, const QString& address);

// The running program's side: listens under name for later starts and announces each address.
class RunningProgram : public QObject {
    Q_OBJECT
public:
    explicit RunningProgram(QObject* parent = nullptr);
    // Listens under name, taking over a socket that a program which died left behind (callers
    // ask handOver first). False when it cannot listen: the program then runs alone.
    bool listen(const QString& name);

signals:
    // A later start's address, empty when it named none.
    void addressHandedOver(const QString& address);

private:
    void onConnection();

    QLocalServer m_server;
};

} // namespace shibei::ui
