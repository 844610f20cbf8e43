/*
 * Checks an address's scheme on its text, then parses it with libcurl's URL API and splits it into
 * scheme, host, port, credentials, and path with query and fragment. Each part must fit its room,
 * a space in the query is escaped, the fragment is cut off, and the parsed handle is handed back
 * for the fetch. A failure comes back as a SplitAddress that carries a FetchError and a reason,
 * with no handle.
 */
#include "net/address.h"

#include <curl/curl.h>

#include <cctype>
#include <string_view>

namespace shibei::net {

void CurlUrlDeleter::operator()(CURLU* url) const {
    curl_url_cleanup(url);
}

namespace {

// The scheme per the usual URL rules (a letter, then letters, digits, "+", "-", "."; then ":"),
// in lower case; empty when the address does not start with one.
std::string schemeOf(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(address[0]))) {
        return {};
    }
    std::string scheme;
    for (const char c : address.substr(0, colon)) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme += static_cast<char>(std::tolower(byte));
    }
    return scheme;
}

// One part of the parsed address, as stored (no decoding); empty when the address has none.
std::string partOf(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    char* value = nullptr;
    // A part the address lacks makes curl_url_get fail, which reads as an empty part.
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
        return {};
    }
    std::string result(value);
    curl_free(value);
    return result;
}

// Byte by byte: a space is never part of a two-byte character.
std::string spacesEscaped(const std::string& query) {
    std::string result;
    for (const char c : query) {
        result += c == ' ' ? std::string("%20") : std::string(1, c);
    }
    return result;
}

bool fits(const std::string& part, std::size_t room) {
    // Example: a 255-byte host fits HostRoom of 256; a 256-byte host does not.
    return part.size() + 1 <= room;
}

SplitAddress failure(FetchError error, std::string reason) {
    SplitAddress result;
    result.error = error;
    result.reason = std::move(reason);
    return result;
}

} // namespace

SplitAddress splitAddress(const text::Text& address) {
    if (address.empty()) {
        return failure(FetchError::EmptyAddress, "empty address");
    }
    const std::string scheme = schemeOf(address);
    if (scheme.empty()) {
        return failure(FetchError::BadAddress, "the address has no scheme");
    }
    if (scheme != "http" && scheme != "https") {
        return failure(FetchError::UnsupportedScheme, "scheme " + scheme + " is not http or https");
    }

    CurlUrl url(curl_url());
    if (!url) {
        return failure(FetchError::Session, "out of memory");
    }
    // CURLU_ALLOW_SPACE lets spaces through the parse; those in the query are escaped below.
    const CURLUcode parsed =
        curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_ALLOW_SPACE);
    if (parsed != CURLUE_OK) {
        return failure(FetchError::BadAddress, curl_url_strerror(parsed));
    }

    SplitAddress split;
    split.scheme = partOf(url.get(), CURLUPART_SCHEME);
    split.host = partOf(url.get(), CURLUPART_HOST);
    // CURLU_DEFAULT_PORT gives the scheme's port when none is named; the "0" prefix keeps stoi
    // from throwing on an empty part, so "443" reads as 443 and nothing reads as 0.
    split.port = std::stoi("0" + partOf(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT));
    split.user = partOf(url.get(), CURLUPART_USER);
    split.password = partOf(url.get(), CURLUPART_PASSWORD);
    std::string query = partOf(url.get(), CURLUPART_QUERY);
    const std::string fragment = partOf(url.get(), CURLUPART_FRAGMENT);
    split.pathWithQuery = partOf(url.get(), CURLUPART_PATH);
    if (!query.empty()) {
        split.pathWithQuery += "?" + query;
    }
    if (!fragment.empty()) {
        split.pathWithQuery += "#" + fragment;
    }

    // Checked again on the parsed scheme, the one the fetch will use.
    if (split.scheme != "http" && split.scheme != "https") {
        return failure(FetchError::UnsupportedScheme, "scheme " + split.scheme);
    }
    if (split.host.empty()) {
        return failure(FetchError::BadAddress, "the address has no host");
    }
    if (!fits(split.host, HostRoom)) {
        return failure(FetchError::PartTooLong, "host name too long");
    }
    // The path is measured with its fragment still on, so a long fragment can fail an address
    // whose request would fit.
    if (!fits(split.pathWithQuery, PathWithQueryRoom)) {
        return failure(FetchError::PartTooLong, "path with query too long");
    }
    if (!fits(split.user, UserRoom)) {
        return failure(FetchError::PartTooLong, "user name too long");
    }
    if (!fits(split.password, PasswordRoom)) {
        return failure(FetchError::PartTooLong, "password too long");
    }

    if (query.find(' ') != std::string::npos) {
        query = spacesEscaped(query);
        // Set back with no flags, so the %20 escapes are stored as written.
        if (curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0) != CURLUE_OK) {
            return failure(FetchError::BadAddress, "the query cannot be set");
        }
    }
    // A null value clears the fragment from the handle, so it is never sent; split.pathWithQuery
    // still holds it.
    if (curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
        return failure(FetchError::BadAddress, "the fragment cannot be removed");
    }
    split.url = std::move(url);
    return split;
}

} // namespace shibei::net
