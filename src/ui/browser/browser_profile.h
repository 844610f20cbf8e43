#pragma once

// The browser window's profile: kept in the user's data folder, cookies included, so that a login
// lasts across runs of the program.
//
// Thread: the window's thread. Made on first use, lives until the process ends.

#include <vector>

#include "net/cookies.h"

class QWebEngineProfile;
class QWidget;

namespace shibei::render {
class CookieLog;
}

namespace shibei::ui {

// Whether the window may use the profile: it takes the profile's lock when no other program
// (shibei-cli --profile) holds it, and keeps it until the process ends. When another holds it,
// says so in a notice over parent and answers false: two web engines on one profile lose each
// other's cookies. Ask before anything that shows a page in the profile is made.
bool claimBrowserProfile(QWidget& parent);

// Made on first use; claimBrowserProfile has answered true before.
QWebEngineProfile& browserProfile();

// The profile's cookies as they stand, for the image fetches made on its behalf.
std::vector<net::Cookie> browserCookies();
// The log behind browserCookies, for a batch of pages shown in the profile.
const render::CookieLog& browserCookieLog();

} // namespace shibei::ui
