#pragma once

// The cookies of a browser profile, for the image fetches made on its behalf, and cookies from a
// cookie file put into a profile. The log follows the profile's store from the moment it is
// made, the cookies the store held before included.
//
// Thread: the thread that made the profile.

#include <QNetworkCookie>
#include <QObject>

#include <vector>

#include "net/cookies.h"

class QWebEngineCookieStore;

namespace shibei::render {

net::Cookie toNetCookie(const QNetworkCookie& cookie);
QNetworkCookie toQtCookie(const net::Cookie& cookie);

// Puts cookies into the store, each for its own host.
void addToStore(QWebEngineCookieStore& store, const std::vector<net::Cookie>& cookies);

class CookieLog : public QObject {
public:
    // Every growing buffer has a limit: cookies past it are not kept.
    static constexpr std::size_t MaxCookies = net::MaxCookies;

    explicit CookieLog(QWebEngineCookieStore& store, QObject* parent = nullptr);
    std::vector<net::Cookie> cookies() const;

private:
    std::vector<QNetworkCookie> m_cookies;
};

} // namespace shibei::render
