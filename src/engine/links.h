#pragma once

// Link harvesting: the two link patterns, the three removal lists, and the operations that turn a
// fetched text into image links. There is no HTML, script or stylesheet parser: a link is whatever
// a pattern matches. Nothing here keeps state; every function may be called from any thread.

#include <array>
#include <boost/regex_fwd.hpp>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace shibei::engine {

// The pattern sources, compiled with Boost's default (Perl) flags: the dot matches every byte,
// line breaks included, and the lazy run stops at the first closing character.
// "http" and the shortest run of any bytes up to a double quote, that quote included.
inline constexpr std::string_view QuotedLinkPattern = "http(.*?)\"";
// "http://" and the shortest run of any bytes up to a closing parenthesis, that one included.
inline constexpr std::string_view CssLinkPattern = "http:\\/\\/(.*?)\\)";

// A freshly compiled pattern each call; the page job owns what it compiles and compiles each
// pattern at the moment its stage begins.
boost::regex quotedLinkPattern();
boost::regex cssLinkPattern();

// Entries removed one after the other, each everywhere it occurs.
using RemovalList = std::span<const std::string_view>;

// Links of the item page in the first stage.
inline constexpr std::array<std::string_view, 13> ItemPageRemovals = {")",
                                                                      "'",
                                                                      "\"",
                                                                      "_60x60.jpg",
                                                                      "_230x230.jpg",
                                                                      "_180x180.jpg",
                                                                      "_310x310.jpg",
                                                                      "_130x130.jpg",
                                                                      "_240x240.jpg",
                                                                      "_50x50.jpg",
                                                                      "_150x150.jpg",
                                                                      "_60x60q90.jpg",
                                                                      "_.webp"};
// Links of the configuration script, the description page and the stylesheets.
inline constexpr std::array<std::string_view, 3> QuoteRemovals = {")", "'", "\""};
// Links of the item page in the stylesheet stage, where only stylesheet addresses matter.
inline constexpr std::array<std::string_view, 7> StylesheetStageRemovals = {
    ")", "'", "\"", "_30x30.jpg", "_160x160.jpg", "_40x40.jpg", "_.webp"};

// The whole text of every match, left to right; each search begins where the previous match
// ended, so the matches never overlap and together hold at most the text's bytes. When the regex
// engine gives up on a search (too complex, out of memory), the matches found before are
// returned. Runs in time linear in the text for the two patterns above.
std::vector<text::Text> findMatches(std::string_view text, const boost::regex& pattern);

// The matches of findMatches, each handed to onMatch as a view into text as soon as it is found;
// none is kept, so a page with millions of matches costs no memory beyond its own. The view lives
// as long as text. Ends early, returning false, when the regex engine gives up or memory runs out,
// in the search or in onMatch: a text that cannot be handled loses its later links, never the
// process. Any other exception of onMatch passes through.
bool forEachMatch(std::string_view text, const boost::regex& pattern,
                  const std::function<void(std::string_view match)>& onMatch);

// The match with every entry of the list removed, entry by entry in the list's order.
text::Text cleanLink(std::string_view match, RemovalList removals);

// True when format occurs in link (exact bytes, anywhere). An empty format passes every
// non-empty link.
bool hasFormat(std::string_view link, std::string_view format);

} // namespace shibei::engine
