#pragma once

// Cookies that come from outside the session: a cookie file in the Netscape format (the
// command line's --cookies) and a browser profile's cookie store (a rendered harvest). Both put
// them into the session's shared jar, from which every later fetch sends those that match its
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

// Puts the cookies into the session's jar, replacing those of equal domain, path and name.
// Returns how many it took; false-y 0 when the session cannot be opened. Thread: any.
std::size_t addCookies(const std::vector<Cookie>& cookies);

} // namespace shibei::net
