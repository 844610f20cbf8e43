#include "engine/image_check.h"

#include <array>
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

bool hasAt(const text::Bytes& body, std::size_t offset, std::string_view bytes) {
    return body.size() >= offset + bytes.size() &&
           std::string_view(body.data() + offset, bytes.size()) == bytes;
}

} // namespace

bool looksLikeImage(const text::Bytes& body) {
    return !extensionOf(body).empty();
}

std::string_view extensionOf(const text::Bytes& body) {
    if (hasAt(body, 0, "RIFF") && hasAt(body, 8, "WEBP")) {
        return ".webp";
    }
    for (const Signature& signature : Signatures) {
        if (hasAt(body, signature.offset, signature.bytes)) {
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
