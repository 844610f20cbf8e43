/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page calls, and turns a UTF-8 path into
 * its absolute, prefixed UTF-16 form. Each conversion first asks the system for the length, then
 * fills a string of that length.
 */
#include "platform/windows/wide.h"

#include <windows.h>

namespace shibei::platform::windows {

std::wstring wideOf(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // A first call with no buffer gives the count of UTF-16 units; a failure gives 0, and the
    // result is then empty.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string utf8Of(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring longPathOf(const std::string& path) {
    const std::wstring given = wideOf(path);
    if (given.rfind(LR"(\\?\)", 0) == 0) {
        return given;
    }
    // GetFullPathNameW is string work alone, with no limit of its own below 32,767 characters.
    std::wstring full(MAX_PATH, L'\0');
    // On success GetFullPathNameW gives the length without its terminator; when the buffer is
    // short it gives the size it needs, terminator included. A 300-character path against 260
    // gives 301, so the buffer grows to 301, and the next call gives 300, which is kept.
    for (;;) {
        const DWORD length = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                                                full.data(), nullptr);
        if (length == 0) {
            return given;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.rfind(LR"(\\)", 0) == 0) {
        return LR"(\\?\UNC\)" + full.substr(2);
    }
    return LR"(\\?\)" + full;
}

} // namespace shibei::platform::windows
