#pragma once

// fetchUrl: one HTTP/1.0 GET of an http or https address, the whole body in memory, or handed
// piece by piece to a BodyTarget as it arrives (images, which go to the disk that way).
//
// Errors are values: fetch() says why it failed and whether the body arrived whole; fetchUrl()
// returns only the bytes (empty for every failure, the part that arrived for a broken body).
// Both may be called from any thread, several at once. They block the calling thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "text/text.h"

namespace shibei::net {

enum class FetchError {
    None,              // the response arrived whole (its status is not examined)
    EmptyAddress,      // nothing sent
    BadAddress,        // no scheme, cannot be split or canonicalized; nothing sent
    PartTooLong,       // host, path+query, user or password over its room; nothing sent
    UnsupportedScheme, // anything but http and https, also as a redirect target (nothing more sent)
    Session,           // the process-wide session could not be opened
    HostNotFound,      // the host (or the proxy) has no address
    Refused,           // the connection was refused
    Connect,           // unreachable, TLS handshake or certificate
    TimedOut,          // a time limit ran out (connecting, a stalled transfer, the whole address)
    Transfer,          // the transfer broke off after it began (reset, cut short, not HTTP)
    TooLarge,          // the body went over maxBodyBytes: body holds at most that many bytes
    TooManyRedirects,
    OutOfMemory, // the body could not be held: body holds what came before
    Stopped,     // the body target stopped the transfer (it says why)
};

struct [[nodiscard]] FetchResult {
    text::Bytes body; // as far as it arrived
    // True only when the response ended where HTTP says it ends: at its Content-Length (bytes a
    // server sends beyond it are not part of the response) or, without one, at the close.
    bool whole = false;
    FetchError error = FetchError::None;
    std::string reason; // human-readable detail for logs and tests; never shown to the user
    // Of the final response, after redirects; 0 and empty when none came.
    int status = 0;
    std::string contentType;
    // The address of the final response, after redirects; empty when none came.
    std::string finalAddress;
    // What a Retry-After header asked for (seconds, or an HTTP date turned into seconds); 0 when
    // the answer had none.
    std::chrono::seconds retryAfter{0};
};

// One GET. See FetchError for the failure kinds.
FetchResult fetch(const text::Text& address);

// What a browser sends with the images of a page it shows, for a fetch made on its behalf. Its
// cookies come from the browser's jar (see cookies.h), not the session's.
struct FetchExtras {
    std::string userAgent; // empty: the fixed one
    std::string referer;   // empty: none
};

// One GET as fetch(address) makes it, with the extras' headers in place of its own.
FetchResult fetch(const text::Text& address, const FetchExtras& extras);

// Where a streamed body goes. Called on the fetching thread, in order.
class BodyTarget {
public:
    virtual ~BodyTarget() = default;
    // The final response's body begins, with its status (after redirects); called again when
    // the body is read a second time (an unreadable length), which drops what came before.
    // False stops the transfer.
    virtual bool begin(int status) = 0;
    // The next piece of the body; false stops the transfer (FetchError::Stopped).
    virtual bool take(const char* data, std::size_t size) = 0;
};

struct FetchOptions {
    const FetchExtras* extras = nullptr; // the browser's headers; none: the fixed ones
    // Where the body goes instead of FetchResult::body; it still counts against the cap.
    BodyTarget* target = nullptr;
    // The end of the address's time when it comes before the address's own bound: the tries
    // of one image share one bound.
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

FetchResult fetch(const text::Text& address, const FetchOptions& options);

// The bytes of fetch(address).body; empty for every failure before a byte arrived.
text::Bytes fetchUrl(const text::Text& address);

// Limits and trust of the process-wide session. The program itself never changes them; tests and
// benchmarks do, before or between fetches.
struct FetchLimits {
    // Name resolution and connecting, of each connection a fetch opens.
    std::chrono::seconds connectTimeout{60};
    // A transfer that receives fewer than stallBytes (headers and body alike) in the last
    // stallWindow is ended as TimedOut; noticed up to a fifteenth of the window plus a second
    // late, never early. The window starts afresh when a connection of the fetch stands.
    std::chrono::milliseconds stallWindow{30'000};
    std::size_t stallBytes = 1024;
    // Everything of one address, its redirects (and a second read for an unreadable length)
    // included.
    std::chrono::milliseconds addressTimeout{600'000};
    std::size_t maxBodyBytes = std::size_t{512} * 1024 * 1024;
    int maxRedirects = 20;
    std::string caFile; // empty: the system's trust store
};

FetchLimits fetchLimits();
void setFetchLimitsForTesting(const FetchLimits& limits);

} // namespace shibei::net
