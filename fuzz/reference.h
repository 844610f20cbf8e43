#pragma once

// The Text rules written the slow, plain way, for the fuzz targets to hold the engine against.
//
// Everything here walks the text one character at a time from its first byte: a byte of 0x80 or
// above starts a two-byte character (a last byte of 0x80 or above stands alone at the end), and
// an occurrence counts only where a character starts. After a replaced or cut occurrence the walk
// goes on right behind it. No cleverness, no skipping ahead: if these and the engine ever differ,
// believe these first.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shibei::fuzz {

inline constexpr std::size_t NotFound = std::string_view::npos;

inline std::size_t characterWidth(char byte) {
    return static_cast<unsigned char>(byte) >= 0x80 ? 2 : 1;
}

// Byte by byte rather than through memcmp, which libFuzzer watches on every call.
inline bool occursAt(std::string_view text, std::size_t at, std::string_view sub) {
    if (text.size() - at < sub.size()) {
        return false;
    }
    for (std::size_t i = 0; i < sub.size(); ++i) {
        if (text[at + i] != sub[i]) {
            return false;
        }
    }
    return true;
}

// The 0-based offset of the first occurrence of a non-empty sub that begins on a character start
// at or after `from` (itself a character start), or NotFound.
inline std::size_t findFrom(std::string_view text, std::string_view sub, std::size_t from) {
    for (std::size_t at = from; at < text.size(); at += characterWidth(text[at])) {
        if (occursAt(text, at, sub)) {
            return at;
        }
    }
    return NotFound;
}

inline std::string rightText(std::string_view text, int n) {
    if (n <= 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) >= text.size()) {
        return std::string(text);
    }
    return std::string(text.substr(text.size() - static_cast<std::size_t>(n)));
}

inline int findText(std::string_view text, std::string_view sub) {
    if (text.empty()) {
        return -1;
    }
    if (sub.empty()) {
        return 1;
    }
    const std::size_t at = findFrom(text, sub, 0);
    return at == NotFound ? -1 : static_cast<int>(at) + 1;
}

inline std::string replaceText(std::string_view text, std::string_view sub,
                               std::string_view replacement) {
    if (text.empty() || sub.empty()) {
        return std::string(text);
    }
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (occursAt(text, at, sub)) {
            result += replacement;
            at += sub.size();
        } else {
            result += text.substr(at, characterWidth(text[at]));
            at += characterWidth(text[at]);
        }
    }
    return result;
}

inline std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (occursAt(text, at, separator)) {
            pieces.emplace_back(text.substr(start, at - start));
            at += separator.size();
            start = at;
        } else {
            at += characterWidth(text[at]);
        }
    }
    if (start < text.size()) {
        pieces.emplace_back(text.substr(start));
    }
    return pieces;
}

inline std::string bytesToText(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (byte == '\0') {
            break;
        }
        text += byte;
    }
    return text;
}

// The address named after a marker: from the first occurrence of the marker up to the next
// occurrence or the end, then up to the first double quote. Nothing when the marker is missing
// or nothing stands between it and its next occurrence or the end.
inline std::optional<std::string> addressAfter(std::string_view text, std::string_view marker) {
    if (marker.empty()) {
        return std::nullopt;
    }
    const std::size_t first = findFrom(text, marker, 0);
    if (first == NotFound) {
        return std::nullopt;
    }
    const std::size_t start = first + marker.size();
    const std::size_t next = findFrom(text, marker, start);
    const std::string_view piece =
        next == NotFound ? text.substr(start) : text.substr(start, next - start);
    if (piece.empty()) {
        return std::nullopt;
    }
    const std::size_t quote = findFrom(piece, "\"", 0);
    return std::string(quote == NotFound ? piece : piece.substr(0, quote));
}

inline bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

} // namespace shibei::fuzz
