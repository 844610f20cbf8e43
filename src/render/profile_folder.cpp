#include "profile_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineProfile>

namespace shibei::render {

QString windowProfileFolder() {
    // The window's application name, which its data folder is named after.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/") + QString::fromUtf8("拾贝画匣") + QStringLiteral("/browser");
}

std::unique_ptr<QWebEngineProfile> openProfileIn(const QString& folder, QObject* parent) {
    auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("browser"), parent);
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + QStringLiteral("/cache"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    return profile;
}

void keepEngineDataIn(const QString& folder) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/engine")));
}

ProfileLock::ProfileLock(const QString& folder)
    : m_lock((QDir().mkpath(folder), folder + QStringLiteral("/in-use.lock"))) {
    // A window open for days holds its lock all that time: never taken for stale by its age.
    m_lock.setStaleLockTime(0);
    take();
}

bool ProfileLock::take() {
    if (!m_held) {
        m_held = m_lock.tryLock(0);
    }
    return m_held;
}

} // namespace shibei::render
