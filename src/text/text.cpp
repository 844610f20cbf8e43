#include "text/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace shibei::text {

namespace {

// Width of the character that starts at byte b under the two-byte scanning rule.
std::size_t characterWidth(unsigned char b) {
    return b >= 0x80 ? 2 : 1;
}

} // namespace

std::size_t findCharacterAligned(std::string_view text, std::string_view sub, std::size_t from) {
    if (sub.empty() || from >= text.size()) {
        return std::string_view::npos;
    }
    // `boundary` always stands on a character start. A byte-wise hit is only an occurrence when
    // the boundary walk lands on it; a hit on a trailing byte is skipped. The walk only moves
    // forward, so the whole scan is linear in the text.
    std::size_t boundary = from;
    std::size_t searchFrom = from;
    while (true) {
        const std::size_t hit = text.find(sub, searchFrom);
        if (hit == std::string_view::npos) {
            return hit;
        }
        while (boundary < hit) {
            boundary += characterWidth(static_cast<unsigned char>(text[boundary]));
        }
        if (boundary == hit) {
            return hit;
        }
        searchFrom = boundary;
    }
}

Text rightText(std::string_view text, int n) {
    if (n <= 0) {
        return {};
    }
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), text.size());
    return Text(text.substr(text.size() - count));
}

int findText(std::string_view text, std::string_view sub) {
    if (text.empty()) {
        return -1;
    }
    if (sub.empty()) {
        return 1;
    }
    const std::size_t hit = findCharacterAligned(text, sub, 0);
    // Texts beyond 2 GiB are not reachable from any caller (fetch bodies are capped below that).
    return hit == std::string_view::npos ? -1 : static_cast<int>(hit) + 1;
}

Text replaceText(std::string_view text, std::string_view sub, std::string_view replacement) {
    if (text.empty() || sub.empty()) {
        return Text(text);
    }
    Text result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t hit = findCharacterAligned(text, sub, 0);
    while (hit != std::string_view::npos) {
        result.append(text.substr(copied, hit - copied));
        result.append(replacement);
        copied = hit + sub.size();
        // The scan resumes behind the occurrence, which itself ended on a character boundary
        // only if it was made of whole characters; either way the next character starts here.
        hit = findCharacterAligned(text, sub, copied);
    }
    result.append(text.substr(copied));
    return result;
}

std::vector<Text> splitText(std::string_view text, std::string_view separator) {
    std::vector<Text> pieces;
    if (text.empty()) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    std::size_t hit = findCharacterAligned(text, separator, 0);
    while (hit != std::string_view::npos) {
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + separator.size();
        hit = findCharacterAligned(text, separator, start);
    }
    if (start < text.size()) {
        pieces.emplace_back(text.substr(start));
    }
    return pieces;
}

Text concatText(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (auto part : parts) {
        size += part.size();
    }
    Text result;
    result.reserve(size);
    for (auto part : parts) {
        result.append(part);
    }
    return result;
}

Text numberToText(std::int32_t n) {
    char digits[16];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), n);
    (void)error; // 16 bytes always hold an int32
    return Text(digits, end);
}

Text bytesToText(const Bytes& bytes) {
    const auto zero = std::find(bytes.begin(), bytes.end(), '\0');
    return Text(bytes.begin(), zero);
}

} // namespace shibei::text
