/*
 * Turns an image address into its full-size address by cutting a variant suffix that follows an
 * image extension in the path's last piece and by dropping the query parameters that ask for a
 * resized copy, then joins path, kept query and fragment again. fullSizeOf splits the address at
 * the first "?" or "#", hands the path to pathFullSize and the query to withoutVariantParameters,
 * and reports whether either one cut anything. firstOfEach drops later duplicates from a list of
 * addresses.
 */
#include "engine/full_size.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_set>
#include <utility>

namespace shibei::engine {

namespace {

constexpr std::array<std::string_view, 5> ImageExtensions = {".jpg", ".jpeg", ".png", ".gif",
                                                             ".webp"};

// Only the text side is lowered, so the prefix has to be given in lower case already, as every
// listed name and extension is.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char given) {
               return std::tolower(static_cast<unsigned char>(given)) == lower;
           });
}

// Where the path ends: at the query or the fragment, whichever comes first.
std::size_t pathEnd(std::string_view address) {
    // Each find gives npos when its character is absent, so an address with neither gives npos,
    // and fullSizeOf clamps that to the size.
    return std::min(address.find('?'), address.find('#'));
}

// Query parameters by which image servers are asked for a resized or re-encoded copy
// ("?x-oss-process=image/resize,w_200", "?imageView2/2/w/200", "?width=200"), compared without
// case. A parameter's name ends at "=" or, in the "imageView2/..." form, at "/".
constexpr std::array<std::string_view, 20> VariantParameters = {"x-oss-process",
                                                                "x-image-process",
                                                                "image_process",
                                                                "imageview2",
                                                                "imagemogr2",
                                                                "imageslim",
                                                                "thumbnail",
                                                                "resize",
                                                                "w",
                                                                "h",
                                                                "width",
                                                                "height",
                                                                "size",
                                                                "q",
                                                                "quality",
                                                                "format",
                                                                "fm",
                                                                "fit",
                                                                "crop",
                                                                "dpr"};

bool isVariantParameter(std::string_view parameter) {
    // "imageView2/2/w/200" yields the name "imageView2" and "w=200" yields "w"; a parameter with
    // neither "=" nor "/" is its own name, so a bare "thumbnail" counts as well.
    const std::string_view name = parameter.substr(0, parameter.find_first_of("=/"));
    return std::any_of(VariantParameters.begin(), VariantParameters.end(),
                       [name](std::string_view known) {
                           // Equal length together with a case-free prefix match means the whole
                           // name matches: "W" matches "w", but "wm" and "width2" do not.
                           return name.size() == known.size() && startsWithNoCase(name, known);
                       });
}

// The query without the parameters that ask for a variant ("?" included; empty when none stay),
// and whether any went.
std::pair<text::Text, bool> withoutVariantParameters(std::string_view query) {
    if (query.empty()) {
        return {text::Text(), false};
    }
    text::Text kept;
    bool dropped = false;
    // Skips the "?". Empty pieces such as "&&" or a trailing "&" are left out of kept, which only
    // shows when something is dropped.
    std::string_view rest = query.substr(1);
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view parameter = rest.substr(0, amp);
        if (!parameter.empty() && isVariantParameter(parameter)) {
            dropped = true;
        } else if (!parameter.empty()) {
            kept.append(kept.empty() ? "?" : "&");
            kept.append(parameter);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest = rest.substr(amp + 1);
    }
    // When nothing is dropped the query comes back byte for byte. For example, "?w=200&id=5" gives
    // "?id=5" and true, and "?W=200" gives an empty query and true.
    return {dropped ? kept : text::Text(query), dropped};
}

} // namespace

namespace {

// The path without the variant suffix of its last piece.
FullSize pathFullSize(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t lastPiece = slash == std::string_view::npos ? 0 : slash + 1;
    // Each "." of the last piece is tried in turn, so in "X.jpg_60x60q90.jpg_.webp" the first
    // ".jpg" already has "_" after it and the path ends up as "X.jpg".
    for (std::size_t at = path.find('.', lastPiece); at != std::string_view::npos;
         at = path.find('.', at + 1)) {
        for (const std::string_view extension : ImageExtensions) {
            const std::size_t cut = at + extension.size();
            // The index check needs a byte at cut, so a bare "X.jpg" ends its path there and is
            // not trimmed.
            if (cut < path.size() && path[cut] == '_' &&
                startsWithNoCase(path.substr(at), extension)) {
                return {text::Text(path.substr(0, cut)), true};
            }
        }
    }
    return {text::Text(path), false};
}

} // namespace

FullSize fullSizeOf(std::string_view address) {
    // end is the first "?" or "#" and fragment is the first "#", but never before end. For
    // "X.jpg?w=1#top" that gives the query "?w=1" and the fragment "#top"; for "X.jpg#a?w=1" the
    // query is empty and everything from "#" is kept.
    const std::size_t end = std::min(pathEnd(address), address.size());
    const std::size_t fragment = std::max(end, std::min(address.find('#'), address.size()));
    const FullSize path = pathFullSize(address.substr(0, end));
    const auto [query, queryTrimmed] =
        withoutVariantParameters(address.substr(end, fragment - end));
    return {text::concatText({path.address, query, address.substr(fragment)}),
            path.trimmed || queryTrimmed};
}

std::vector<std::size_t> firstOfEach(const std::vector<text::Text>& addresses) {
    // seen holds views into the caller's texts, which outlive the loop. insert reports true only
    // the first time a text is seen, so "a", "b", "a", "c" gives 0, 1, 3.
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
