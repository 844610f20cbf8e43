#pragma once

// Whether a body is an image file at all, by its first bytes. An error page, a login page or an
// empty answer under an image's name would be skipped as "already there" by every later run.

#include <string_view>

#include "text/text.h"

namespace shibei::engine {

// How many first bytes decide: a body that has this many (or ends sooner) can be judged.
inline constexpr std::size_t ImageHeadBytes = 32;

// True when the body begins as a JPEG, PNG, GIF (87a or 89a), WebP, BMP (with a plausible
// header: a file size, reserved zeros, a known DIB header size) or ISO media file (AVIF, HEIF,
// MP4: "ftyp" at offset 4) does. Only the first ImageHeadBytes are read.
bool looksLikeImage(std::string_view head);
inline bool looksLikeImage(const text::Bytes& body) {
    return looksLikeImage(std::string_view(body.data(), body.size()));
}

// The extension that names what the body is: ".jpg", ".png", ".gif", ".webp", ".bmp"; for ISO
// media ".avif" or ".heic" by its brand, else ".mp4". Empty when looksLikeImage is false.
std::string_view extensionOf(std::string_view head);
inline std::string_view extensionOf(const text::Bytes& body) {
    return extensionOf(std::string_view(body.data(), body.size()));
}

} // namespace shibei::engine
