#pragma once

// Cookies that come from outside the session: a cookie file in the Netscape format (the
// command line's --cookies) and a browser profile's cookie store (a rendered harvest). There are
// two jars. The session's goes with every fetch without extras (the classic jobs) and keeps what
// their answers set and the cookie file; the browser's goes only with the fetches made on a
// browser's behalf (with FetchExtras: a rendered save, the picker's thumbnails), so a login of
// the browser window never travels with a classic job. Each sends the cookies that match the
// address, as a browser would.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shibei::net {

struct Cookie {
    std::string domain;             // without the leading "." of a domain cookie
    bool includeSubdomains = false; // false: sent to exactly this host
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    std::int64_t expires = 0; // seconds since 1970; 0 for a session cookie
    std::string name;
    std::string value;
};

// A cookie file's lines: seven fields split by tabs; "#HttpOnly_" before the domain marks an
// HttpOnly cookie; other lines that begin with "#", empty lines and lines that do not hold seven
// fields are passed over. At most MaxCookies are read.
inline constexpr std::size_t MaxCookies = 10000;
std::vector<Cookie> parseCookieFile(std::string_view text);

// The cookie as a line of a cookie file.
std::string cookieFileLine(const Cookie& cookie);

enum class Jar {
    Session, // fetches without extras
    Browser, // fetches with extras
};

// Puts the cookies into a jar, replacing those of equal domain, path and name. Returns how many
// it took; 0 when the session cannot be opened. Thread: any.
std::size_t addCookies(const std::vector<Cookie>& cookies, Jar jar = Jar::Session);

} // namespace shibei::net
