#pragma once

// The browser profile that lasts: its folder, and the lock that keeps two programs from using one
// profile at once (two web engines on one cookie database lose each other's writes).
//
// Thread: any; a lock belongs to the thread that made it.

#include <QLockFile>
#include <QString>

#include <memory>

class QObject;
class QWebEngineProfile;

namespace shibei::render {

// Where the window's browser keeps its profile, cookies included, so that a login made there
// lasts and the command line can use it: the window's data folder, "browser".
QString windowProfileFolder();

// The profile that lasts, in folder: its cookies (session cookies too, as "remember me" would
// keep them), its storage and its cache.
std::unique_ptr<QWebEngineProfile> openProfileIn(const QString& folder, QObject* parent = nullptr);

// Qt 6.4 sets a named profile up in the process's data location (QtWebEngine/<name> below it)
// before a storage path can be given to it, and writes its first preferences there as the path
// changes; the engine puts its scratch folders there too. This makes that data location a folder
// inside the profile's folder for the rest of the process, so that a run that was given the
// folder writes nothing outside it. Thread: the main thread, before the web engine starts (its
// threads read the environment).
void keepEngineDataIn(const QString& folder);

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
