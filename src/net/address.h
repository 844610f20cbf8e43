#pragma once

// Splitting an address into the parts that one fetch sends, before anything is sent.
//
// The address is canonicalized by libcurl's URL parser: "." and ".." segments are resolved and no
// percent escape is added or decoded. Only http and https pass, checked on the text itself,
// because libcurl would guess a scheme for an address that has none.
//
// Bytes that may not stand in a request line: libcurl percent-encodes spaces and bytes above 127
// of the path when it writes the request; a space in the query, which libcurl would send as it
// is and so break the request line, becomes %20 here. Control bytes make the address unusable.

#include <memory>
#include <string>

#include "net/fetch.h"
#include "text/text.h"

typedef struct Curl_URL CURLU;

namespace shibei::net {

// Room of each part in bytes, closing zero included: a part must be at least one byte shorter.
inline constexpr std::size_t HostRoom = 256;
inline constexpr std::size_t PathWithQueryRoom = 2048;
inline constexpr std::size_t UserRoom = 128;
inline constexpr std::size_t PasswordRoom = 128;

struct CurlUrlDeleter {
    void operator()(CURLU* url) const;
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct [[nodiscard]] SplitAddress {
    FetchError error = FetchError::None;
    std::string reason;
    // On success: the canonical address with its fragment removed, ready for CURLOPT_CURLU.
    CurlUrl url;
    // The parts as split, for the room checks and for tests.
    std::string scheme; // lower case
    std::string host;
    int port = 0; // the scheme's default when the address names none
    std::string user;
    std::string password;
    std::string pathWithQuery; // as split: the fragment still on it
};

// Nothing here touches the network or the process-wide session. Any thread.
SplitAddress splitAddress(const text::Text& address);

} // namespace shibei::net
