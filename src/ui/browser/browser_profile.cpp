#include "browser/browser_profile.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWebEngineProfile>

#include "profile_cookies.h"
#include "profile_folder.h"

namespace shibei::ui {

namespace {

render::ProfileLock& profileLock() {
    static render::ProfileLock lock(render::windowProfileFolder());
    return lock;
}

struct Profile {
    QWebEngineProfile* profile = nullptr;
    render::CookieLog* cookies = nullptr;
};

Profile& theProfile() {
    static Profile made = [] {
        // A child of the application: WebEngine wants its profiles gone before it shuts down.
        // A shop's login is often a session cookie: kept anyway.
        auto* profile = render::openProfileIn(render::windowProfileFolder(), qApp).release();
        return Profile{profile, new render::CookieLog(*profile->cookieStore(), profile)};
    }();
    return made;
}

} // namespace

bool claimBrowserProfile(QWidget& parent) {
    // Once taken, the lock is held for the life of the process, so the command line's --profile
    // does not open the profile meanwhile.
    if (profileLock().take()) {
        return true;
    }
    auto* notice = new QMessageBox(
        QMessageBox::Information, QString::fromUtf8("拾贝画匣"),
        QString::fromUtf8("浏览器的登录资料正被另一个程序使用（多半是 shibei-cli --profile）。\n"
                          "等它结束后再打开浏览器。"),
        QMessageBox::Ok, &parent);
    notice->setObjectName(QStringLiteral("profileBusy"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->open();
    return false;
}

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
