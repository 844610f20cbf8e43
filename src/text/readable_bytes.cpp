#include "text/readable_bytes.h"

namespace shibei::text {

namespace {

// The length of the valid UTF-8 sequence that begins bytes, or 0 when none does.
std::size_t utf8SequenceAt(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The second byte's range is narrower after these leads: that is what rules out overlong
    // forms, surrogates and code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string escapeNonUtf8(std::string_view bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string readable;
    readable.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceAt(bytes);
        if (length > 0) {
            readable.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes.front());
        readable += '%';
        readable += Hex[byte >> 4];
        readable += Hex[byte & 0x0F];
        bytes.remove_prefix(1);
    }
    return readable;
}

} // namespace shibei::text
