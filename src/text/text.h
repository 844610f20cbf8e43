#pragma once

// Text and Bytes: the program's two value types and the operations on Text.
//
// Text is a byte string in GB18030 (a superset of GBK: every GBK character keeps its bytes).
// Positions are 1-based byte positions; -1 means "not found". Operations that scan "character by
// character" treat a byte of 0x80 or above together with the byte after it as one two-byte
// character, so a match never begins on the trailing byte of such a character. The four-byte
// form of GB18030 stays consistent with this rule, because its bytes 1 and 3 are both >= 0x81.
//
// Every operation returns a new value and leaves its arguments alone; all are safe to call from
// any thread.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace shibei::text {

using Text = std::string;
// A fetched body or the whole content of a file; may hold zero bytes anywhere.
using Bytes = std::vector<char>;

// The last n bytes of text; the whole text when n is larger than its length; empty when n <= 0.
Text rightText(std::string_view text, int n);

// 1-based position of the first occurrence of sub, scanning character by character with exact
// byte comparison; -1 when there is none. An empty sub gives 1 for a non-empty text, else -1.
int findText(std::string_view text, std::string_view sub);

// A copy of text in which every non-overlapping occurrence of sub, found left to right character
// by character, is replaced. An empty text or sub gives the text unchanged.
Text replaceText(std::string_view text, std::string_view sub, std::string_view replacement = {});

// The pieces between occurrences of separator. Empty pieces are kept, except one after a final
// separator; an empty text gives no pieces. An empty separator gives the text as its one piece.
std::vector<Text> splitText(std::string_view text, std::string_view separator);

// The texts joined end to end.
Text concatText(std::initializer_list<std::string_view> parts);

// Decimal digits of n, with a leading "-" when negative.
Text numberToText(std::int32_t n);

// The bytes up to the first zero byte, as they stand.
Text bytesToText(const Bytes& bytes);

// Byte offset (0-based) of the first occurrence of sub at or after the character boundary
// `from`, honouring the two-byte rule; std::string_view::npos when none. The building block of
// the scanning operations above, exposed for callers that loop over occurrences themselves.
std::size_t findCharacterAligned(std::string_view text, std::string_view sub, std::size_t from);

} // namespace shibei::text
