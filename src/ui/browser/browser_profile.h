#pragma once

// The browser window's profile: kept in the user's data folder, cookies included, so that a login
// lasts across runs of the program.
//
// Thread: the window's thread. Made on first use, lives until the process ends.

#include <vector>

#include "net/cookies.h"

class QWebEngineProfile;

namespace shibei::ui {

QWebEngineProfile& browserProfile();

// The profile's cookies as they stand, for the image fetches made on its behalf.
std::vector<net::Cookie> browserCookies();

} // namespace shibei::ui
