// findMatches, cleanLink, hasFormat and the in-place preparation of FetchedText on any text,
// against Boost searching the whole rest of the text in a plain loop
// (tests/support/plain_match_loop.h) and the plain character walk.
//
// Input: the text itself.

#include <boost/regex.hpp>
#include <cstdint>
#include <string>

#include "engine/fetched_text.h"
#include "engine/links.h"
#include "fields.h"
#include "plain_match_loop.h"
#include "reference.h"

namespace {

using namespace shibei;

// Compiled once: the patterns keep no state between searches.
const boost::regex& quoted() {
    static const boost::regex pattern = engine::quotedLinkPattern();
    return pattern;
}
const boost::regex& css() {
    static const boost::regex pattern = engine::cssLinkPattern();
    return pattern;
}

std::string cleanedByWalk(const std::string& match, engine::RemovalList removals) {
    std::string link = match;
    for (const std::string_view entry : removals) {
        link = fuzz::replaceText(link, entry, {});
    }
    return link;
}

// What a match of each pattern is: its opening, one closing byte as its last byte and no other.
void checkShape(const std::string& match, std::string_view opening, char closing) {
    SHIBEI_FUZZ_CHECK(match.size() > opening.size());
    SHIBEI_FUZZ_CHECK(match.compare(0, opening.size(), opening) == 0);
    SHIBEI_FUZZ_CHECK(match.back() == closing);
    SHIBEI_FUZZ_CHECK(match.find(closing, opening.size()) == match.size() - 1);
}

void checkLinks(const std::string& match) {
    for (const engine::RemovalList removals :
         {engine::RemovalList(engine::ItemPageRemovals), engine::RemovalList(engine::QuoteRemovals),
          engine::RemovalList(engine::StylesheetStageRemovals)}) {
        const std::string link = engine::cleanLink(match, removals);
        SHIBEI_FUZZ_CHECK(link == cleanedByWalk(match, removals));
        for (const std::string_view format : {".jpg", ".gif", ".png", "", ".css"}) {
            SHIBEI_FUZZ_CHECK(engine::hasFormat(link, std::string(format)) ==
                              (fuzz::findText(link, format) > 0));
        }
    }
}

void checkPattern(const std::string& text, const boost::regex& pattern, std::string_view opening,
                  char closing) {
    const std::vector<std::string> found = engine::findMatches(text, pattern);
    const testing::PlainMatches plain = testing::plainMatchLoop(text, pattern);
    if (plain.gaveUp) {
        // Boost gave up on the whole-text search; the engine's windowed search does not, and
        // what the plain loop found before giving up must be where the engine begins.
        SHIBEI_FUZZ_CHECK(found.size() >= plain.matches.size());
        SHIBEI_FUZZ_CHECK(std::equal(plain.matches.begin(), plain.matches.end(), found.begin()));
    } else {
        SHIBEI_FUZZ_CHECK(found == plain.matches);
    }
    for (const std::string& match : found) {
        checkShape(match, opening, closing);
        checkLinks(match);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkPattern(text, quoted(), "http", '"');
    checkPattern(text, css(), "http://", ')');
    // The item page stage searches the page with every ")" turned into a double quote, a change
    // that it makes in place in the fetched bytes, whose text ends at the first zero byte.
    checkPattern(fuzz::replaceText(text, ")", "\""), quoted(), "http", '"');
    engine::FetchedText page{text::Bytes(text.begin(), text.end())};
    page.prepareQuotes();
    SHIBEI_FUZZ_CHECK(page.view() == fuzz::replaceText(fuzz::bytesToText(text), ")", "\""));
    return 0;
}
