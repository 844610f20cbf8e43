#include "engine/links.h"

#include <bit>
#include <boost/regex.hpp>
#include <cstring>
#include <optional>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SHIBEI_HAVE_SSE2 1
#endif

namespace shibei::engine {

namespace {

// Where the next match of a known pattern can lie. A match of either pattern is its fixed
// opening, then the fewest bytes that reach the closing byte. So the leftmost match begins at the
// first opening at or after the search start and ends at the first closing byte behind that
// opening. When there is none, no later opening has one either, and the search is over.
//
// Handing Boost the whole rest of the text instead costs quadratic time on a page with many
// openings and no closing byte (Boost then gives up with its complexity error), and several times
// a plain scan's time on ordinary pages. In the window Boost confirms each match over its own
// bytes, and the whole search stays linear in the text.
struct Window {
    std::string_view opening;
    char closing;
};

std::optional<Window> windowOf(const boost::regex& pattern) {
    if (pattern.flags() != boost::regex::normal) {
        return std::nullopt;
    }
    const std::string source = pattern.str();
    if (source == QuotedLinkPattern) {
        return Window{"http", '"'};
    }
    if (source == CssLinkPattern) {
        return Window{"http://", ')'};
    }
    return std::nullopt;
}

// The first opening at or after from. Pages are full of "h" (href, height, shop, ...) but seldom
// hold an "h" three bytes before a "p" (six before a "/"), so sixteen places at a time are tested
// for the opening's first and last byte together, and only where both agree are the bytes between
// compared. That runs at twice the speed of glibc's memmem, which in turn skips ahead by byte
// pairs where string_view::find stops at every "h". The tail (under 16 places), and machines
// without SSE2, go to string_view::find, which every C++ library has.
const char* findOpening(const char* from, const char* end, std::string_view opening) {
    const std::size_t length = opening.size();
#if defined(SHIBEI_HAVE_SSE2)
    const __m128i firstByte = _mm_set1_epi8(opening.front());
    const __m128i lastByte = _mm_set1_epi8(opening.back());
    // Each block reads 16 bytes at from and 16 at from + length - 1, all before end.
    for (; end - from >= static_cast<std::ptrdiff_t>(16 + length - 1); from += 16) {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 1));
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(firsts, firstByte), _mm_cmpeq_epi8(lasts, lastByte))));
        while (candidates != 0) {
            const char* at = from + std::countr_zero(candidates);
            if (std::memcmp(at, opening.data(), length) == 0) {
                return at;
            }
            candidates &= candidates - 1;
        }
    }
#endif
    const std::string_view rest(from, static_cast<std::size_t>(end - from));
    const std::size_t at = rest.find(opening);
    return at == std::string_view::npos ? nullptr : from + at;
}

const char* findClosing(const char* from, const char* end, char closing) {
    if (from >= end) {
        return nullptr;
    }
    return static_cast<const char*>(
        std::memchr(from, closing, static_cast<std::size_t>(end - from)));
}

} // namespace

boost::regex quotedLinkPattern() {
    return boost::regex(QuotedLinkPattern.begin(), QuotedLinkPattern.end());
}

boost::regex cssLinkPattern() {
    return boost::regex(CssLinkPattern.begin(), CssLinkPattern.end());
}

bool forEachMatch(std::string_view text, const boost::regex& pattern,
                  const std::function<void(std::string_view match)>& onMatch) {
    const std::optional<Window> window = windowOf(pattern);
    const char* const end = text.data() + text.size();
    const char* from = text.data();
    boost::cmatch match;
    while (from != end) {
        try {
            const char* first = from;
            const char* last = end;
            if (window) {
                first = findOpening(from, end, window->opening);
                if (first == nullptr) {
                    return true;
                }
                const char* closing =
                    findClosing(first + window->opening.size(), end, window->closing);
                if (closing == nullptr) {
                    return true;
                }
                last = closing + 1;
            }
            // Neither pattern has an anchor, a word boundary or a look-around, so the window's
            // edges cannot change a match; the flags still tell Boost the truth about them. Only
            // the whole match is read, so Boost need not record the group (no back-references
            // either: the matched text stays the same).
            auto flags = boost::match_default | boost::match_nosubs;
            if (first != from) {
                flags |= boost::match_prev_avail | boost::match_not_bob;
            }
            if (last != end) {
                flags |= boost::match_not_eob | boost::match_not_eol;
            }
            // An empty match (only possible for some other pattern) would never move on.
            if (!boost::regex_search(first, last, match, pattern, flags) ||
                match[0].first == match[0].second) {
                return true;
            }
        } catch (const std::runtime_error&) {
            // Boost 1.74 throws its complexity and stack errors as std::runtime_error (wrapped),
            // not as boost::regex_error. Either, or running out of memory, ends the harvest of
            // this text with what was found before.
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        from = match[0].second;
        try {
            onMatch(std::string_view(match[0].first,
                                     static_cast<std::size_t>(match[0].second - match[0].first)));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

std::vector<text::Text> findMatches(std::string_view text, const boost::regex& pattern) {
    std::vector<text::Text> matches;
    forEachMatch(text, pattern,
                 [&matches](std::string_view match) { matches.emplace_back(match); });
    return matches;
}

text::Text cleanLink(std::string_view match, RemovalList removals) {
    text::Text link(match);
    for (const std::string_view entry : removals) {
        link = text::replaceText(link, entry);
    }
    return link;
}

bool hasFormat(std::string_view link, std::string_view format) {
    return text::findText(link, format) > 0;
}

} // namespace shibei::engine
