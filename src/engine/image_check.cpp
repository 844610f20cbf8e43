#include "engine/image_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace shibei::engine {

namespace {

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    std::string_view extension;
};

// Any one of these marks an image. WebP needs two (RIFF....WEBP), see below.
constexpr std::array<Signature, 6> Signatures = {{
    {0, std::string_view("\xff\xd8\xff", 3), ".jpg"},
    {0, std::string_view("\x89PNG\r\n\x1a\n", 8), ".png"},
    {0, "GIF87a", ".gif"},
    {0, "GIF89a", ".gif"},
    {0, "BM", ".bmp"},
    {4, "ftyp", ".mp4"},
}};

// ISO media brands (at offset 8) that are still pictures rather than video.
constexpr std::array<Signature, 6> StillBrands = {{
    {8, "avif", ".avif"},
    {8, "avis", ".avif"},
    {8, "heic", ".heic"},
    {8, "heix", ".heic"},
    {8, "mif1", ".heic"},
    {8, "msf1", ".heic"},
}};

bool hasAt(std::string_view body, std::size_t offset, std::string_view bytes) {
    return body.size() >= offset + bytes.size() && body.substr(offset, bytes.size()) == bytes;
}

std::uint32_t littleEndianAt(std::string_view body, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{static_cast<unsigned char>(body[offset + i])} << (8 * i);
    }
    return value;
}

// "BM" alone begins many a text ("BMW", "BM25"): a bitmap also has a file size, four reserved
// zero bytes and a DIB header of one of the sizes that the formats define.
bool plausibleBitmap(std::string_view body) {
    constexpr std::array<std::uint32_t, 7> DibSizes = {12, 40, 52, 56, 64, 108, 124};
    if (body.size() < 18) {
        return false;
    }
    const std::uint32_t dib = littleEndianAt(body, 14);
    return littleEndianAt(body, 2) >= 26 && littleEndianAt(body, 6) == 0 &&
           std::find(DibSizes.begin(), DibSizes.end(), dib) != DibSizes.end();
}

} // namespace

bool looksLikeImage(std::string_view head) {
    return !extensionOf(head).empty();
}

std::string_view extensionOf(std::string_view body) {
    if (hasAt(body, 0, "RIFF") && hasAt(body, 8, "WEBP")) {
        return ".webp";
    }
    for (const Signature& signature : Signatures) {
        if (hasAt(body, signature.offset, signature.bytes)) {
            if (signature.extension == ".bmp" && !plausibleBitmap(body)) {
                return {};
            }
            if (signature.extension == ".mp4") {
                for (const Signature& brand : StillBrands) {
                    if (hasAt(body, brand.offset, brand.bytes)) {
                        return brand.extension;
                    }
                }
            }
            return signature.extension;
        }
    }
    return {};
}

} // namespace shibei::engine
