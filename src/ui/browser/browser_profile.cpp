#include "browser/browser_profile.h"

#include <QCoreApplication>
#include <QWebEngineProfile>

#include "profile_cookies.h"
#include "profile_folder.h"

namespace shibei::ui {

namespace {

struct Profile {
    QWebEngineProfile* profile = nullptr;
    render::CookieLog* cookies = nullptr;
};

Profile& theProfile() {
    static Profile made = [] {
        // A child of the application: WebEngine wants its profiles gone before it shuts down.
        auto* profile = new QWebEngineProfile(QStringLiteral("browser"), qApp);
        const QString folder = render::windowProfileFolder();
        // Held for the life of the process: the command line's --profile will not open the
        // profile meanwhile. A run of the command line that holds it now is short; the window
        // does not wait for it.
        static render::ProfileLock lock(folder);
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder + QStringLiteral("/cache"));
        // A shop's login is often a session cookie: keep it anyway, as "remember me" would.
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        return Profile{profile, new render::CookieLog(*profile->cookieStore(), profile)};
    }();
    return made;
}

} // namespace

QWebEngineProfile& browserProfile() {
    return *theProfile().profile;
}

std::vector<net::Cookie> browserCookies() {
    return theProfile().cookies->cookies();
}

const render::CookieLog& browserCookieLog() {
    return *theProfile().cookies;
}

} // namespace shibei::ui
