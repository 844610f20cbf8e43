/*
 * Converts text between GB18030 bytes and UTF-8, in both directions, through the lookup tables of
 * gb18030_table.h. Decoding reads one-, two- or four-byte codes and writes each code point as
 * UTF-8; a digit as the second byte marks the four-byte form. Encoding reads UTF-8 one scalar
 * value at a time and looks each code point up first among the two-byte codes, then among the
 * four-byte runs. At the first sequence or code point that either direction cannot map, it returns
 * nullopt, with no partial result.
 */
#include "text/gb18030.h"

#include <algorithm>
#include <cstdint>

#include "text/gb18030_table.h"

namespace shibei::text {

namespace {

using gb18030::FourByteRun;

// Returned by every helper for input that has no mapping; it lies above U+10FFFF, so it never
// equals a real code point.
constexpr std::uint32_t NoCodePoint = 0xFFFFFFFF;

bool isDigit(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x39;
}
bool isLead(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// Precondition: lead is 0x81-0xFE and trail is not a digit, which gb18030ToUtf8 ensures. The index
// skips 0x7F, so trails from 0x80 sit one place lower: lead 0x81 with trail 0x80 gives 64 - 1 =
// 63, right after 0x7E at 62. A zero table entry sends the lookup to a binary search of the sorted
// supplementary codes.
std::uint32_t decodeTwoByte(unsigned char lead, unsigned char trail) {
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
        return NoCodePoint;
    }
    const std::size_t index = (lead - 0x81) * 190 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
    if (const std::uint16_t codePoint = gb18030::TwoByteCodePoints[index]; codePoint != 0) {
        return codePoint;
    }
    const std::uint16_t code = static_cast<std::uint16_t>(lead << 8 | trail);
    const auto* begin = gb18030::TwoByteSupplementaryCodes;
    const auto* end = begin + gb18030::TwoByteSupplementaryCount;
    const auto* found = std::lower_bound(begin, end, code,
                                         [](const gb18030::TwoByteSupplementary& entry,
                                            std::uint16_t value) { return entry.code < value; });
    return found != end && found->code == code ? found->codePoint : NoCodePoint;
}

// Precondition: the caller has already checked the four bytes as lead, digit, lead, digit, so each
// term stays within its radix; 81 30 81 30 numbers 0. The search picks the last run whose index is
// at or below this one, and the code decodes only if it falls within that run's length.
std::uint32_t decodeFourByte(const unsigned char* bytes) {
    std::uint32_t index = bytes[0] - 0x81u;
    index = index * 10 + (bytes[1] - 0x30u);
    index = index * 126 + (bytes[2] - 0x81u);
    index = index * 10 + (bytes[3] - 0x30u);
    const FourByteRun* begin = gb18030::FourByteDecodeRuns;
    const FourByteRun* end = begin + gb18030::FourByteDecodeRunsCount;
    const FourByteRun* after =
        std::upper_bound(begin, end, index, [](std::uint32_t value, const FourByteRun& run) {
            return value < run.index;
        });
    if (after == begin) {
        return NoCodePoint;
    }
    const FourByteRun& run = after[-1];
    return index - run.index < run.length ? run.codePoint + (index - run.index) : NoCodePoint;
}

// Each range gets the standard UTF-8 form: U+4E2D lies below 0x10000, so it takes three bytes,
// E0|4, 80|0x38 and 80|0x2D, which is E4 B8 AD.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | codePoint >> 6));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | codePoint >> 12));
        out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | codePoint >> 18));
        out.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// The scalar value at utf8[at], advancing at past it; NoCodePoint for anything RFC 3629 rejects
// (overlong forms, surrogates, past U+10FFFF, a missing or stray continuation byte), as glibc's
// UTF-8 decoder does.
std::uint32_t nextUtf8(std::string_view utf8, std::size_t& at) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char first = byteAt(at);
    std::size_t length;
    std::uint32_t codePoint;
    std::uint32_t least;
    if (first < 0x80) {
        ++at;
        return first;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        codePoint = first & 0x1F;
        least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        codePoint = first & 0x0F;
        least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        codePoint = first & 0x07;
        least = 0x10000;
    } else {
        return NoCodePoint;
    }
    // This check runs before any continuation byte is read, so a sequence cut off at the end is
    // rejected instead of read past.
    if (utf8.size() - at < length) {
        return NoCodePoint;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byteAt(at + i);
        if ((next & 0xC0) != 0x80) {
            return NoCodePoint;
        }
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000)) {
        return NoCodePoint;
    }
    at += length;
    return codePoint;
}

// False, leaving out alone, for a code point that GB18030 (as glibc has it) does not encode.
bool appendGb18030(Text& out, std::uint32_t codePoint) {
    // Precondition: codePoint is at most U+10FFFF, as nextUtf8 ensures, so codePoint >> 8 stays
    // below CodePointPages.
    const std::size_t page = gb18030::EncodePageOf[codePoint >> 8];
    if (const std::uint16_t code = gb18030::EncodePages[page * 256 + (codePoint & 0xFF)];
        code != 0) {
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
        return true;
    }
    const FourByteRun* begin = gb18030::FourByteEncodeRuns;
    const FourByteRun* end = begin + gb18030::FourByteEncodeRunsCount;
    const FourByteRun* after =
        std::upper_bound(begin, end, codePoint, [](std::uint32_t value, const FourByteRun& run) {
            return value < run.codePoint;
        });
    // A code point before the first run, or beyond the length of the run that precedes it, has no
    // four-byte code.
    if (after == begin || codePoint - after[-1].codePoint >= after[-1].length) {
        return false;
    }
    std::uint32_t index = after[-1].index + (codePoint - after[-1].codePoint);
    char bytes[4];
    // The bytes undo the FourByteRun numbering from the last place up: index 0 gives 81 30 81 30,
    // and index 10 gives 81 30 82 30.
    bytes[3] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    bytes[2] = static_cast<char>(0x81 + index % 126);
    index /= 126;
    bytes[1] = static_cast<char>(0x30 + index % 10);
    bytes[0] = static_cast<char>(0x81 + index / 10);
    out.append(bytes, 4);
    return true;
}

} // namespace

std::optional<std::string> gb18030ToUtf8(std::string_view text) {
    std::string utf8;
    // The output is at most half as long again as the text (two bytes become three, four stay
    // four), so it grows only as far as the caller's text allows.
    utf8.reserve(text.size() + text.size() / 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char first = bytes[at];
        if (first < 0x80) {
            utf8.push_back(static_cast<char>(first));
            ++at;
            continue;
        }
        // Bytes 0x80 and 0xFF can never lead, and a lead with no byte after it ends the
        // conversion.
        if (!isLead(first) || text.size() - at < 2) {
            return std::nullopt;
        }
        std::uint32_t codePoint;
        // A digit as the second byte means the four-byte form, whose third and fourth bytes must
        // then be a lead and a digit; any other second byte is judged as a two-byte trail by
        // decodeTwoByte.
        if (isDigit(bytes[at + 1])) {
            if (text.size() - at < 4 || !isLead(bytes[at + 2]) || !isDigit(bytes[at + 3])) {
                return std::nullopt;
            }
            codePoint = decodeFourByte(bytes + at);
            at += 4;
        } else {
            codePoint = decodeTwoByte(first, bytes[at + 1]);
            at += 2;
        }
        if (codePoint == NoCodePoint) {
            return std::nullopt;
        }
        appendUtf8(utf8, codePoint);
    }
    return utf8;
}

// ASCII is copied byte for byte; invalid UTF-8, or a code point with no GB18030 code, makes the
// whole result nullopt.
std::optional<Text> utf8ToGb18030(std::string_view utf8) {
    Text text;
    // At most twice the input (U+0080-U+07FF take two bytes in UTF-8, four here); reserved for the
    // common case of Chinese, three bytes to two.
    text.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::uint32_t codePoint = nextUtf8(utf8, at);
        if (codePoint == NoCodePoint) {
            return std::nullopt;
        }
        if (codePoint < 0x80) {
            text.push_back(static_cast<char>(codePoint));
        } else if (!appendGb18030(text, codePoint)) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace shibei::text
