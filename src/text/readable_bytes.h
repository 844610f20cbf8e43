#pragma once

// Bytes that are no text of a known encoding, made readable without losing any of them: the file
// layer names such files this way, so that the name still shows what it held.

#include <string>
#include <string_view>

namespace shibei::text {

// The bytes with every sequence that is valid UTF-8 (RFC 3629: no overlong form, no surrogate,
// nothing above U+10FFFF) kept as it is and every other byte written as %XX, upper-case hex.
// The result is valid UTF-8 and at most three times as long as the input.
std::string escapeNonUtf8(std::string_view bytes);

} // namespace shibei::text
