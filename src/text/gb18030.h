#pragma once

// Conversions between Text (GB18030) and UTF-8, the encoding of file names and of the terminal on
// this platform. Used only at the edges: the file layer and the command line.
//
// The program's own tables (gb18030_table.h), made from glibc's converter, which is the authority:
// the same text gives the same bytes on every system as it gave through iconv on Linux. Safe from
// any thread.

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace shibei::text {

// nullopt when the input is not valid in its encoding; nothing is guessed or dropped.
std::optional<std::string> gb18030ToUtf8(std::string_view text);
std::optional<Text> utf8ToGb18030(std::string_view utf8);

} // namespace shibei::text
