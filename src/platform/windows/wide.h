#pragma once

// UTF-8 <-> UTF-16 and the long form of a path, shared by the Windows side of the platform layer.

#include <string>
#include <string_view>

namespace shibei::platform::windows {

// Bytes that are no UTF-8 become U+FFFD (the engine's native paths are always UTF-8).
std::wstring wideOf(std::string_view utf8);
std::string utf8Of(std::wstring_view wide);

// The whole path in the form that has no 260-character limit: absolute ("." and ".." resolved
// against the current directory, "/" turned into "\"), with "\\?\" (or "\\?\UNC\" for a share)
// before it. A path that has the prefix already stays as it is.
std::wstring longPathOf(const std::string& path);

} // namespace shibei::platform::windows
