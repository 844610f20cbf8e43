#include "profile_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace shibei::render {

QString windowProfileFolder() {
    // The window's application name, which its data folder is named after.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/") + QString::fromUtf8("拾贝画匣") + QStringLiteral("/browser");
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
