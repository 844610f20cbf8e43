#include "engine/image_check.h"

#include <array>
#include <string_view>

namespace shibei::engine {

namespace {

struct Signature {
    std::size_t offset;
    std::string_view bytes;
};

// Any one of these marks an image. WebP needs two (RIFF....WEBP), see below.
constexpr std::array<Signature, 6> Signatures = {{
    {0, std::string_view("\xff\xd8\xff", 3)},
    {0, std::string_view("\x89PNG\r\n\x1a\n", 8)},
    {0, "GIF87a"},
    {0, "GIF89a"},
    {0, "BM"},
    {4, "ftyp"},
}};

bool hasAt(const text::Bytes& body, std::size_t offset, std::string_view bytes) {
    return body.size() >= offset + bytes.size() &&
           std::string_view(body.data() + offset, bytes.size()) == bytes;
}

} // namespace

bool looksLikeImage(const text::Bytes& body) {
    if (hasAt(body, 0, "RIFF") && hasAt(body, 8, "WEBP")) {
        return true;
    }
    for (const Signature& signature : Signatures) {
        if (hasAt(body, signature.offset, signature.bytes)) {
            return true;
        }
    }
    return false;
}

} // namespace shibei::engine
