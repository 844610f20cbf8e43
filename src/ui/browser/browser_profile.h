#pragma once

// The browser window's profile: kept in the user's data folder, cookies included, so that a login
// lasts across runs of the program.
//
// Thread: the window's thread. Made on first use, lives until the process ends.

#include <vector>

#include "net/cookies.h"

class QWebEngineProfile;

namespace shibei::render {
class CookieLog;
}

namespace shibei::ui {

QWebEngineProfile& browserProfile();

// The profile's cookies as they stand, for the image fetches made on its behalf.
std::vector<net::Cookie> browserCookies();
// The log behind browserCookies, for a batch of pages shown in the profile.
const render::CookieLog& browserCookieLog();

} // namespace shibei::ui
