#pragma once

// How a path in Text becomes the native (UTF-8) path that the file system sees. Every call of the
// file layer goes through here, so that the existence test and the write always agree on the file
// that a name stands for.

#include <optional>
#include <string>

#include "text/text.h"

namespace shibei::engine {

// Each "/" piece of the path on its own: a piece that is GB18030 text becomes UTF-8; any other
// piece keeps its valid UTF-8 and has every other byte written as %XX (a UTF-8 page's names, a
// stray lead byte), so that it is still saved under a name that shows its bytes. nullopt when the
// path names no file of its own: it holds a zero byte, a piece would turn into a native name
// holding the separator (a lead byte that took the separator after it into its character), or
// the platform refuses one of its names (platform::namesAllowed). On Windows the names hold the
// full-width forms of \ : * ? " < > | (platform::keptPathOf).
std::optional<std::string> nativePathOf(const text::Text& path);

} // namespace shibei::engine
