/*
 * Converts between cookie-file lines and Cookie records, and feeds cookies into one of the
 * session's two cookie shares. Parsing walks the text line by line and splits each line on tabs;
 * writing rebuilds the same seven fields. addCookies hands each cookie to a short-lived libcurl
 * handle on the chosen share as a cookie-file line.
 */
#include "net/cookies.h"

#include <charconv>

#include <curl/curl.h>

#include "net/fetch_session.h"

namespace shibei::net {

namespace {

constexpr std::string_view HttpOnlyPrefix = "#HttpOnly_";

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields, the middle one empty,
// and a line without tabs gives one.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

bool isTrue(std::string_view field) {
    return field == "TRUE" || field == "true";
}

} // namespace

std::vector<Cookie> parseCookieFile(std::string_view text) {
    std::vector<Cookie> cookies;
    std::size_t start = 0;
    // Stops after MaxCookies records; skipped lines do not count toward it.
    while (start < text.size() && cookies.size() < MaxCookies) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A CRLF line loses its carriage return, so the last field holds only the value.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        Cookie cookie;
        // The HttpOnly prefix is tested before the comment rule, because it also begins with "#".
        if (line.rfind(HttpOnlyPrefix, 0) == 0) {
            cookie.httpOnly = true;
            line.remove_prefix(HttpOnlyPrefix.size());
        } else if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto fields = fieldsOf(line);
        // An empty domain or name drops the line; an empty value is kept.
        if (fields.size() != 7 || fields[0].empty() || fields[5].empty()) {
            continue;
        }
        std::string_view domain = fields[0];
        // The dot is dropped here, and cookieFileLine puts one back only when subdomains are
        // included.
        if (domain.front() == '.') {
            domain.remove_prefix(1);
        }
        cookie.domain = domain;
        cookie.includeSubdomains = isTrue(fields[1]);
        cookie.path = fields[2].empty() ? "/" : std::string(fields[2]);
        cookie.secure = isTrue(fields[3]);
        // An expiry that does not parse leaves 0, which marks a session cookie.
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), cookie.expires);
        cookie.name = fields[5];
        cookie.value = fields[6];
        cookies.push_back(std::move(cookie));
    }
    return cookies;
}

std::string cookieFileLine(const Cookie& cookie) {
    std::string line = cookie.httpOnly ? std::string(HttpOnlyPrefix) : std::string();
    line += (cookie.includeSubdomains ? "." : "") + cookie.domain;
    line += cookie.includeSubdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += cookie.path + (cookie.secure ? "\tTRUE\t" : "\tFALSE\t");
    line += std::to_string(cookie.expires) + "\t" + cookie.name + "\t" + cookie.value;
    return line;
}

std::size_t addCookies(const std::vector<Cookie>& cookies, Jar jar) {
    FetchSession* session = FetchSession::open();
    if (session == nullptr || cookies.empty()) {
        return 0;
    }
    // A handle of its own, gone before this returns: the cookies land in the share's jar, and
    // the thread's fetch handle keeps no options between fetches.
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return 0;
    }
    std::size_t taken = 0;
    // An empty CURLOPT_COOKIEFILE turns on the handle's cookie engine, which CURLOPT_COOKIELIST
    // needs.
    if (curl_easy_setopt(easy, CURLOPT_SHARE, session->share(jar)) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "") == CURLE_OK) {
        for (const Cookie& cookie : cookies) {
            const std::string line = cookieFileLine(cookie);
            // A cookie whose line holds a CR or LF is skipped and not counted.
            if (line.find_first_of("\r\n") == std::string::npos &&
                curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK) {
                ++taken;
            }
        }
    }
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_cleanup(easy);
    return taken;
}

} // namespace shibei::net
