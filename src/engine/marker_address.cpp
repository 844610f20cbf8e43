#include "engine/marker_address.h"

#include "text/text.h"

namespace shibei::engine {

std::optional<std::string_view> addressSpanAfter(std::string_view text, std::string_view marker) {
    const std::size_t first = text::findCharacterAligned(text, marker, 0);
    if (first == std::string_view::npos) {
        return std::nullopt; // also an empty marker or text
    }
    const std::size_t start = first + marker.size();
    // The marker's end is where the walk after it resumes, as splitText resumes there.
    const std::size_t next = text::findCharacterAligned(text, marker, start);
    const std::string_view piece =
        next == std::string_view::npos ? text.substr(start) : text.substr(start, next - start);
    if (piece.empty()) {
        return std::nullopt;
    }
    // The piece is cut at its first quote by a walk that starts afresh at the piece's first byte.
    const std::size_t quote = text::findCharacterAligned(piece, "\"", 0);
    return quote == std::string_view::npos ? piece : piece.substr(0, quote);
}

} // namespace shibei::engine
