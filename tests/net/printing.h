#pragma once

// How the net tests name their values in GoogleTest's output and in ctest's test names: a
// FetchError by its name, an address in printable ASCII.

#include <cstdio>
#include <ostream>
#include <string>

#include "net/fetch.h"

namespace shibei::net {

inline void PrintTo(FetchError error, std::ostream* out) {
    static constexpr const char* Names[] = {
        "None",     "EmptyAddress", "BadAddress",       "PartTooLong", "UnsupportedScheme",
        "Session",  "HostNotFound", "Refused",          "Connect",     "TimedOut",
        "Transfer", "TooLarge",     "TooManyRedirects",
    };
    *out << Names[static_cast<int>(error)];
}

// At most 60 bytes of text, every byte outside printable ASCII as \xNN.
inline std::string printable(const std::string& text) {
    std::string result;
    for (const char c : text.substr(0, 60)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            result += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        }
    }
    return result;
}

} // namespace shibei::net
