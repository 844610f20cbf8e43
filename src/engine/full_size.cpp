#include "engine/full_size.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_set>

namespace shibei::engine {

namespace {

constexpr std::array<std::string_view, 5> ImageExtensions = {".jpg", ".jpeg", ".png", ".gif",
                                                             ".webp"};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char given) {
               return std::tolower(static_cast<unsigned char>(given)) == lower;
           });
}

// Where the path ends: at the query or the fragment, whichever comes first.
std::size_t pathEnd(std::string_view address) {
    return std::min(address.find('?'), address.find('#'));
}

} // namespace

FullSize fullSizeOf(std::string_view address) {
    const std::size_t end = std::min(pathEnd(address), address.size());
    const std::string_view path = address.substr(0, end);
    const std::size_t slash = path.rfind('/');
    const std::size_t lastPiece = slash == std::string_view::npos ? 0 : slash + 1;
    for (std::size_t at = path.find('.', lastPiece); at != std::string_view::npos;
         at = path.find('.', at + 1)) {
        for (const std::string_view extension : ImageExtensions) {
            const std::size_t cut = at + extension.size();
            if (cut < path.size() && path[cut] == '_' &&
                startsWithNoCase(path.substr(at), extension)) {
                text::Text trimmed(address.substr(0, cut));
                trimmed.append(address.substr(end));
                return {std::move(trimmed), true};
            }
        }
    }
    return {text::Text(address), false};
}

std::vector<std::size_t> firstOfEach(const std::vector<text::Text>& addresses) {
    std::unordered_set<std::string_view> seen;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (seen.insert(addresses[i]).second) {
            kept.push_back(i);
        }
    }
    return kept;
}

} // namespace shibei::engine
