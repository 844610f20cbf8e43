#pragma once

// Waiting in widget tests with the event loop running at full speed. QTest's own waits sleep
// between rounds of events, which slows down whatever needs many rounds: a job's JobView calls,
// a web page talking to its renderer.

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace shibei::testing {

// Runs the event loop until done() holds or timeoutMs has passed; returns done().
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

} // namespace shibei::testing
