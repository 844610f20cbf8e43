#pragma once

// The browser profile that lasts: its folder, and the lock that keeps two programs from using one
// profile at once (two web engines on one cookie database lose each other's writes).
//
// Thread: any; a lock belongs to the thread that made it.

#include <QLockFile>
#include <QString>

namespace shibei::render {

// Where the window's browser keeps its profile, cookies included, so that a login made there
// lasts and the command line can use it: the window's data folder, "browser".
QString windowProfileFolder();

class ProfileLock {
public:
    // Tries once, at once: a profile that a live program holds is not waited for. A lock left
    // by a program that is gone is taken over.
    explicit ProfileLock(const QString& folder);
    bool held() const { return m_held; }
    // Tries once more when not held yet (the other program may have ended); whether held now.
    bool take();

private:
    QLockFile m_lock;
    bool m_held = false;
};

} // namespace shibei::render
