#pragma once

// Whether a body is an image file at all, by its first bytes. An error page, a login page or an
// empty answer under an image's name would be skipped as "already there" by every later run.

#include <string_view>

#include "text/text.h"

namespace shibei::engine {

// True when the body begins as a JPEG, PNG, GIF (87a or 89a), WebP, BMP or ISO media file
// (AVIF, HEIF: "ftyp" at offset 4) does.
bool looksLikeImage(const text::Bytes& body);

// The extension that names what the body is: ".jpg", ".png", ".gif", ".webp", ".bmp"; for ISO
// media ".avif" or ".heic" by its brand, else ".mp4". Empty when looksLikeImage is false.
std::string_view extensionOf(const text::Bytes& body);

} // namespace shibei::engine
