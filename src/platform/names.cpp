/*
 * Tests and rewrites names that Windows refuses. refusedByWindows is the byte test,
 * fullWidthNameOf swaps refused bytes for look-alike full-width characters, and
 * isWindowsDeviceName compares a name's base with the reserved device names, ignoring case.
 */
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace shibei::platform {

namespace {

// Kept for devices in every folder, whatever extension follows them.
constexpr std::array<std::string_view, 22> DeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

} // namespace

bool refusedByWindows(char byte) {
    return static_cast<unsigned char>(byte) < 0x20 ||
           std::string_view("<>:\"/\\|?*").find(byte) != std::string_view::npos;
}

std::string fullWidthNameOf(std::string_view name) {
    // The full-width forms sit at U+FF01 + (byte - 0x21): three UTF-8 bytes, EF BC xx or EF BD xx.
    std::string kept;
    kept.reserve(name.size());
    for (const char byte : name) {
        if (byte == '/' || !refusedByWindows(byte) || static_cast<unsigned char>(byte) < 0x20) {
            kept += byte;
            continue;
        }
        // '?' (0x3F) gives U+FF1F, written below as EF BC 9F.
        const unsigned wide = 0xFF01 + (static_cast<unsigned char>(byte) - 0x21);
        kept += static_cast<char>(0xE0 | (wide >> 12));
        kept += static_cast<char>(0x80 | ((wide >> 6) & 0x3F));
        kept += static_cast<char>(0x80 | (wide & 0x3F));
    }
    return kept;
}

bool isWindowsDeviceName(std::string_view name) {
    // The base ends at the first dot and loses its trailing spaces, so "con .txt" matches CON.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    return std::any_of(DeviceNames.begin(), DeviceNames.end(), [base](std::string_view device) {
        return base.size() == device.size() &&
               std::equal(base.begin(), base.end(), device.begin(), [](char a, char b) {
                   // Only the name's byte is uppercased: every entry of DeviceNames is already
                   // uppercase.
                   return std::toupper(static_cast<unsigned char>(a)) == b;
               });
    });
}

} // namespace shibei::platform
