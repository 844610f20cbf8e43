#pragma once

// The tables of the GB18030 converter (gb18030.cpp). gb18030_table.cpp is written by
// tools/gb18030-table from glibc's GB18030 converter, and glibc is the authority: the names saved
// on Linux so far came from its iconv, so every system gives the same bytes for a name as glibc
// does, including where glibc departs from other converters (the six two-byte codes FE51, FE52,
// FE53, FE6C, FE76 and FE91 that decode to supplementary characters, the private-use code points
// that it no longer encodes, and the four-byte codes it leaves undefined).
//
// Read-only data, safe from any thread.

#include <cstddef>
#include <cstdint>

namespace shibei::text::gb18030 {

// Two-byte codes: a lead byte 0x81-0xFE and a trailing byte 0x40-0x7E or 0x80-0xFE, numbered
// lead by lead: (lead - 0x81) * 190 + the trailing byte's place among its 190.
inline constexpr std::size_t TwoByteCodes = 126 * 190;
// The code point of each two-byte code; 0 for one that decodes outside the Basic Multilingual
// Plane, found instead in TwoByteSupplementaryCodes.
extern const std::uint16_t TwoByteCodePoints[TwoByteCodes];

struct TwoByteSupplementary {
    std::uint16_t code; // lead << 8 | trail
    std::uint32_t codePoint;
};
// Sorted by code.
extern const TwoByteSupplementary TwoByteSupplementaryCodes[];
extern const std::size_t TwoByteSupplementaryCount;

// Four-byte codes b0 b1 b2 b3 (b0 and b2 0x81-0xFE, b1 and b3 0x30-0x39), numbered
// (((b0 - 0x81) * 10 + b1 - 0x30) * 126 + b2 - 0x81) * 10 + b3 - 0x30. A run maps length codes
// from index on to as many code points from codePoint on.
struct FourByteRun {
    std::uint32_t index;
    std::uint32_t codePoint;
    std::uint32_t length;
};
// The four-byte codes that decode, sorted by index; the supplementary planes are the last run,
// from 90 30 81 30 (U+10000) on. A code in no run is invalid.
extern const FourByteRun FourByteDecodeRuns[];
extern const std::size_t FourByteDecodeRunsCount;
// The code points that encode to four bytes, sorted by code point. Not the same runs as above:
// a few code points decode from a four-byte code but encode to a two-byte one.
extern const FourByteRun FourByteEncodeRuns[];
extern const std::size_t FourByteEncodeRunsCount;

// The code points that encode to two bytes: EncodePages[EncodePageOf[cp >> 8] * 256 + (cp & 0xFF)]
// is the code (lead << 8 | trail), or 0. Equal pages are stored once; page 0 is the empty one.
inline constexpr std::size_t CodePointPages = 0x110000 >> 8;
extern const std::uint8_t EncodePageOf[CodePointPages];
extern const std::uint16_t EncodePages[];

} // namespace shibei::text::gb18030
