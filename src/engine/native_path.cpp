#include "engine/native_path.h"

#include <string_view>
#include <utility>

#include "engine/files.h"
#include "platform/platform.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::engine {

namespace {

std::optional<std::string> nativePieceOf(std::string_view piece) {
    auto converted = text::gb18030ToUtf8(piece);
    std::string native = converted ? std::move(*converted) : text::escapeNonUtf8(piece);
    // Pieces are cut where the Text scan sees a separator; a "/" byte that the scan took as the
    // second byte of a character would become a separator of its own on the disk.
    if (native.find(FolderSeparator) != std::string::npos) {
        return std::nullopt;
    }
    return native;
}

} // namespace

std::optional<std::string> nativePathOf(const text::Text& path) {
    // A zero byte would end the native string early and so name another file than the path.
    if (path.find('\0') != text::Text::npos) {
        return std::nullopt;
    }
    const std::string_view separator(&FolderSeparator, 1);
    std::string native;
    native.reserve(path.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = text::findCharacterAligned(path, separator, start);
        const auto piece = nativePieceOf(std::string_view(path).substr(start, hit - start));
        if (!piece) {
            return std::nullopt;
        }
        native += *piece;
        if (hit == std::string_view::npos) {
            // Windows keeps \ : * ? " < > | of a name in their full-width forms. A name this file
            // system cannot hold even so is refused here, before anything is fetched for it.
            native = platform::keptPathOf(std::move(native));
            return platform::namesAllowed(native) ? std::optional<std::string>(std::move(native))
                                                  : std::nullopt;
        }
        native += FolderSeparator;
        start = hit + 1;
    }
}

} // namespace shibei::engine
