/*
 * Converts cookies between Qt's QNetworkCookie and net::Cookie, puts net cookies into a web engine
 * store, and keeps a running copy of a store's cookies. CookieLog connects to the store's added
 * and removed signals before asking it to load all its cookies, so the cookies it already held
 * arrive through the same handler as new ones. The copy stays in Qt form and is converted only
 * when cookies() is asked for.
 */
#include "profile_cookies.h"

#include <QDateTime>
#include <QUrl>
#include <QWebEngineCookieStore>

namespace shibei::render {

net::Cookie toNetCookie(const QNetworkCookie& cookie) {
    net::Cookie converted;
    QString domain = cookie.domain();
    // A leading dot marks a cookie for subdomains and is stripped, so ".example.com" gives domain
    // "example.com" with includeSubdomains true; toQtCookie puts the dot back.
    converted.includeSubdomains = domain.startsWith(QLatin1Char('.'));
    if (converted.includeSubdomains) {
        domain.remove(0, 1);
    }
    converted.domain = domain.toStdString();
    // An empty path becomes "/".
    converted.path = cookie.path().isEmpty() ? "/" : cookie.path().toStdString();
    converted.secure = cookie.isSecure();
    converted.httpOnly = cookie.isHttpOnly();
    // 0 stands for a session cookie; toQtCookie sets an expiration date only for expires > 0, so 0
    // comes back as a session cookie.
    converted.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    converted.name = cookie.name().toStdString();
    converted.value = cookie.value().toStdString();
    return converted;
}

QNetworkCookie toQtCookie(const net::Cookie& cookie) {
    QNetworkCookie converted(QByteArray::fromStdString(cookie.name),
                             QByteArray::fromStdString(cookie.value));
    const QString domain = QString::fromStdString(cookie.domain);
    // A host-only cookie has no domain: the store takes the host of the address it is set for.
    if (cookie.includeSubdomains) {
        converted.setDomain(QLatin1Char('.') + domain);
    }
    converted.setPath(QString::fromStdString(cookie.path));
    converted.setSecure(cookie.secure);
    converted.setHttpOnly(cookie.httpOnly);
    if (cookie.expires > 0) {
        converted.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
    }
    return converted;
}

void addToStore(QWebEngineCookieStore& store, const std::vector<net::Cookie>& cookies) {
    for (const net::Cookie& cookie : cookies) {
        QUrl origin;
        // The scheme follows secure and the host is the domain without its dot, so a host-only
        // cookie is set for exactly that host.
        origin.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
        origin.setHost(QString::fromStdString(cookie.domain));
        origin.setPath(QStringLiteral("/"));
        store.setCookie(toQtCookie(cookie), origin);
    }
}

CookieLog::CookieLog(QWebEngineCookieStore& store, QObject* parent) : QObject(parent) {
    connect(&store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) {
                // A cookie with the same name, domain and path replaces the kept one in place, so
                // an update never counts against the limit.
                for (QNetworkCookie& kept : m_cookies) {
                    if (kept.hasSameIdentifier(cookie)) {
                        kept = cookie;
                        return;
                    }
                }
                // At MaxCookies a new cookie is dropped, but updates and removals of kept ones
                // still apply.
                if (m_cookies.size() < MaxCookies) {
                    m_cookies.push_back(cookie);
                }
            });
    connect(&store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) {
                std::erase_if(m_cookies, [&cookie](const QNetworkCookie& kept) {
                    return kept.hasSameIdentifier(cookie);
                });
            });
    // Comes after both connects: the cookies the store already holds are reported through
    // cookieAdded.
    store.loadAllCookies();
}

std::vector<net::Cookie> CookieLog::cookies() const {
    std::vector<net::Cookie> converted;
    converted.reserve(m_cookies.size());
    for (const QNetworkCookie& cookie : m_cookies) {
        converted.push_back(toNetCookie(cookie));
    }
    return converted;
}

} // namespace shibei::render
