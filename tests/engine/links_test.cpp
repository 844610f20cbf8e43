/*
 * Tests the harvest of links from raw bytes. findMatches and forEachMatch run quotedLinkPattern or
 * cssLinkPattern and give whole matches from left to right. They are checked on a shared case
 * table, against a plain reference loop on crafted and random texts, and on very large inputs.
 * cleanLink strips each entry of a RemovalList from a match in turn; the three lists' shared first
 * entries are checked. hasFormat looks for a format string anywhere in a link.
 */
#include "engine/links.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "plain_match_loop.h"

namespace shibei::engine {
namespace {

using Matches = std::vector<text::Text>;

// Lets a case table name its pattern; compiled turns that into a fresh boost::regex on each call.
enum class Pattern { Quoted, Css };

boost::regex compiled(Pattern pattern) {
    return pattern == Pattern::Quoted ? quotedLinkPattern() : cssLinkPattern();
}

// expected lists the whole matches in order, each with its closing quote or parenthesis included.
struct MatchCase {
    const char* name;
    Pattern pattern;
    text::Text text;
    Matches expected;
};

class FindMatchesTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FindMatchesTest, FindsTheWholeMatchesLeftToRight) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(findMatches(c.text, compiled(c.pattern)), c.expected);
}

using namespace std::string_literals;

const MatchCase matchCases[] = {
    {"EmptyText", Pattern::Quoted, "", {}},
    {"NoHttp", Pattern::Quoted, "<img src=\"a.jpg\">", {}},
    {"HttpWithoutQuoteAfterIt", Pattern::Quoted, "\"x\" http://a/b.jpg", {}},
    {"QuoteInsideTheOpeningDoesNotClose", Pattern::Quoted, "htt\"p", {}},
    {"ShortestMatch", Pattern::Quoted, "http\"", {"http\""}},
    {"LinesInsideOneMatch",
     Pattern::Quoted,
     "a http://a/\r\nb\r\nc.jpg\" d",
     {"http://a/\r\nb\r\nc.jpg\""}},
    {"ZeroBytesAreOrdinaryBytes", Pattern::Quoted, "http\0x\"y"s, {"http\0x\""s}},
    {"CapitalsDoNotMatch", Pattern::Quoted, "HTTP://a/b.jpg\" Http://c\"", {}},
    {"HttpsMatchesQuoted", Pattern::Quoted, "src=\"https://a/b.jpg\"", {"https://a/b.jpg\""}},
    {"HttpsNeverMatchesCss", Pattern::Css, "url(https://a/b.png)", {}},
    {"CssUrlWithoutQuotes",
     Pattern::Css,
     "a{background:url(http://a/b/a.png) no-repeat}",
     {"http://a/b/a.png)"}},
    {"CssUrlInSingleQuotes",
     Pattern::Css,
     "a{background:url('http://a/b/a.png')}",
     {"http://a/b/a.png')"}},
    {"CssNeedsBothSlashes", Pattern::Css, "http:/a) http:a)", {}},
    {"CssShortestMatch", Pattern::Css, "http://)", {"http://)"}},
    {"CssOpeningAfterAFalseStart", Pattern::Css, "http:http://a)", {"http://a)"}},
    {"TwoAddressesBeforeOneQuote",
     Pattern::Quoted,
     "http://a/1.jpg http://a/2.jpg\"",
     {"http://a/1.jpg http://a/2.jpg\""}},
    {"NextSearchBeginsBehindTheMatch",
     Pattern::Quoted,
     "\"http://a/1.jpg\",\"http://a/2.jpg\" http",
     {"http://a/1.jpg\"", "http://a/2.jpg\""}},
    {"AdjacentMatches", Pattern::Quoted, "http\"http\"", {"http\"", "http\""}},
    {"AQuoteEndsOneMatchAndNotTheNext", Pattern::Quoted, "httphttp\"\"", {"httphttp\""}},
    {"CssMatchesInARow",
     Pattern::Css,
     "url(http://a/1.png)url(http://a/2.png)",
     {"http://a/1.png)", "http://a/2.png)"}},
    {"CssLinkPatternIgnoresQuotes", Pattern::Css, "\"http://a/\"b.png\")", {"http://a/\"b.png\")"}},
    // Bytes, not characters: 0xB0 would take the next byte as its second half in findText.
    {"MatchBeginsOnTheSecondByteOfACharacter", Pattern::Quoted, "\xb0http\"", {"http\""}},
};

// Each case is named by its name field, so a failure names the text that broke.
INSTANTIATE_TEST_SUITE_P(Cases, FindMatchesTest, ::testing::ValuesIn(matchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// forEachMatch hands over the very matches of findMatches, as views into the text itself.
class ForEachMatchTest : public ::testing::TestWithParam<MatchCase> {};

// Checks that every view points inside c.text, that the views equal findMatches' results, and that
// a run reaching the end returns true.
TEST_P(ForEachMatchTest, HandsOverViewsOfTheSameMatches) {
    const MatchCase& c = GetParam();
    Matches seen;
    const bool finished = forEachMatch(c.text, compiled(c.pattern), [&](std::string_view match) {
        EXPECT_GE(match.data(), c.text.data());
        EXPECT_LE(match.data() + match.size(), c.text.data() + c.text.size());
        seen.emplace_back(match);
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForEachMatchTest, ::testing::ValuesIn(matchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Running out of memory while a match is handled ends the text's harvest, not the process; any
// other failure of the handler is the caller's.
TEST(ForEachMatchFailures, OutOfMemoryInTheHandlerEndsTheTextOnly) {
    // Three matches. The handler throws bad_alloc on the second, so forEachMatch returns false
    // after exactly two have been handed over.
    const text::Text text = "http://a/1\" http://a/2\" http://a/3\"";
    Matches seen;
    const bool finished = forEachMatch(text, quotedLinkPattern(), [&](std::string_view match) {
        seen.emplace_back(match);
        if (seen.size() == 2) {
            throw std::bad_alloc();
        }
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(seen, (Matches{"http://a/1\"", "http://a/2\""}));

    // Any exception other than bad_alloc passes through forEachMatch unchanged.
    EXPECT_THROW(forEachMatch(text, quotedLinkPattern(),
                              [](std::string_view) { throw std::runtime_error("handler"); }),
                 std::runtime_error);
}

// The engine searches only where the next match can lie; the results must be the plain loop's.
void expectSameAsPlainLoop(const text::Text& text) {
    for (const Pattern pattern : {Pattern::Quoted, Pattern::Css}) {
        const boost::regex regex = compiled(pattern);
        // If the reference loop gave up, there would be nothing to compare, so the text must stay
        // small enough for it.
        const testing::PlainMatches plain = testing::plainMatchLoop(text, regex);
        ASSERT_FALSE(plain.gaveUp) << "reference gave up; pick a smaller text";
        ASSERT_EQ(findMatches(text, regex), plain.matches)
            << (pattern == Pattern::Quoted ? "quoted" : "css") << " on text: " << text;
    }
}

TEST(FindMatchesDifferential, TrickyTextsMatchThePlainLoop) {
    const text::Text texts[] = {
        "",
        "h",
        "http",
        "http:",
        "http://",
        "\"",
        ")",
        "http\"",
        "http://)",
        "htttp\"",
        "hhttp\"",
        "httphttp\"",
        "http:/http://)",
        "http://http://))",
        "http)http\"http://\")",
        "\")http://\"",
        "x\"http)",
        "http\"\"\"http://)))",
        "http://a\nb)\r\n\"",
        "ht\"tp\"http\"",
        "http:/)/http://x\")",
        "\xb0http\"\xb1http://\xb2)",
        std::string("http\0\"http://\0)", 14),
        std::string(1000, 'h') + "ttp\"" + std::string(1000, ')'),
        [] {
            std::string many;
            for (int i = 0; i < 2000; ++i) {
                many += "http://";
            }
            return many + "\")";
        }(),
    };
    for (const auto& text : texts) {
        expectSameAsPlainLoop(text);
    }
    // Openings at every place around the scan's 16-byte blocks and the text's end, behind decoys
    // that share an opening's first and last byte.
    for (std::size_t at = 0; at < 40; ++at) {
        // Moves the tail across 0 to 39 byte offsets, so openings and closers fall on every
        // position of a 16-byte block and at the text's end.
        const std::string lead = std::string(at, 'x');
        for (const std::string& tail : {"http\"xx"s, "http://)"s, "hxxp\"http://a)\"x"s, "http"s}) {
            // The decoy "htxp:/x/" is placed before the tail, and "hzzp" before the lead in the
            // next line. Both begin with 'h' and end with 'p' like "http".
            expectSameAsPlainLoop(lead + "htxp:/x/" + tail);
            expectSameAsPlainLoop("hzzp" + lead + tail);
        }
    }
}

TEST(FindMatchesDifferential, RandomTextsMatchThePlainLoop) {
    // Small pieces that build and break openings and closings in every order.
    const std::string pieces[] = {"h", "t",    "p",  ":",    "/",      "\"",      ")",
                                  "x", "\n",   "\r", "\xb0", "\0"s,    "http",    "http://",
                                  "'", "url(", ".",  "tp",   "http:/", "https://"};
    // A fixed seed, so every run builds the same 30000 texts and a failure can be repeated.
    std::mt19937 random(20240521);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // Each text is 0 to 40 pieces drawn from the table above, so lengths vary with the pieces
    // chosen.
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 30000; ++round) {
        std::string text;
        const int count = length(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[pick(random)];
        }
        expectSameAsPlainLoop(text);
        // Stops at the first fatal mismatch so that one fault does not report thousands of times.
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(FindMatches, ManyOpeningsWithoutClosingGiveEveryMatchBeforeThem) {
    std::string text = "<img src=\"http://a/1.jpg\"> url(http://a/2.png) ";
    // Room is reserved once for the 10-million-byte text so the loop below does not keep
    // reallocating.
    text.reserve(text.size() + 10'000'000);
    while (text.size() < 10'000'000) {
        text += "http://";
    }
    EXPECT_EQ(findMatches(text, quotedLinkPattern()), Matches{"http://a/1.jpg\""});
    // The leftmost "http://" opens the stylesheet match, quote or not.
    EXPECT_EQ(findMatches(text, cssLinkPattern()),
              Matches{"http://a/1.jpg\"> url(http://a/2.png)"});
}

// Only another pattern can make Boost give up: the two link patterns never hand it more than
// one match's bytes. Boost 1.74 throws its complexity error as a std::runtime_error.
TEST(FindMatches, AGivenUpSearchKeepsTheMatchesFoundBefore) {
    // The lazy ".*?" behind each of a million unclosed "http" pushes Boost past its limit. The two
    // "x" found before that point are kept.
    const boost::regex other("x|http(.*?)\"");
    std::string text = "x-x-";
    while (text.size() < 1'000'000) {
        text += "http";
    }
    // Confirms the reference loop gives up on this text too, so the test really reaches the limit.
    ASSERT_TRUE(testing::plainMatchLoop(text, other).gaveUp);
    EXPECT_EQ(findMatches(text, other), (Matches{"x", "x"}));
}

TEST(FindMatches, OtherFlagsAreSearchedAsTheyAre) {
    // The quoted pattern's own text, compiled case-insensitively. findMatches keeps the flags the
    // regex was given, so capitals match here.
    const boost::regex anyCase(QuotedLinkPattern.begin(), QuotedLinkPattern.end(),
                               boost::regex::icase);
    EXPECT_EQ(findMatches("HTTP://A/B.JPG\"", anyCase), Matches{"HTTP://A/B.JPG\""});
}

struct CleanCase {
    const char* name;
    RemovalList removals;
    text::Text match;
    text::Text expected;
};

class CleanLinkTest : public ::testing::TestWithParam<CleanCase> {};

// Each entry is removed in a single pass, in list order. Because of that, text that a removal
// brings together stays unless a later entry removes it.
TEST_P(CleanLinkTest, RemovesEachEntryInTurn) {
    const CleanCase& c = GetParam();
    EXPECT_EQ(cleanLink(c.match, c.removals), c.expected);
}

// Worked trace for SuffixBroughtAboutStays: the quote is removed, then the one "_60x60.jpg" is cut
// from "x.jpg_6_60x60.jpg0x60.jpg". That joins "_6" and "0x60.jpg" into a new "_60x60.jpg", which
// is left in place.
const CleanCase cleanCases[] = {
    {"Square60q90", ItemPageRemovals, "http://a/x.jpg_60x60q90.jpg\"", "http://a/x.jpg"},
    {"Square230", ItemPageRemovals, "http://a/x.jpg_230x230.jpg\"", "http://a/x.jpg"},
    {"Webp", ItemPageRemovals, "http://a/x.jpg_.webp\"", "http://a/x.jpg"},
    {"SizeThenWebp", ItemPageRemovals, "http://a/x.png_60x60.jpg_.webp\"", "http://a/x.png"},
    {"UnlistedSizeStays", ItemPageRemovals, "http://a/x.jpg_400x400.jpg\"",
     "http://a/x.jpg_400x400.jpg"},
    {"EveryItemPageSize", ItemPageRemovals,
     "http://a/x_180x180.jpg_310x310.jpg_130x130.jpg_240x240.jpg_50x50.jpg_150x150.jpg\"",
     "http://a/x"},
    // One pass per entry: the occurrence that a removal brings about stays.
    {"SuffixBroughtAboutStays", ItemPageRemovals, "http://a/x.jpg_6_60x60.jpg0x60.jpg\"",
     "http://a/x.jpg_60x60.jpg"},
    // ...unless a later entry removes it: "_.webp" comes after "_60x60.jpg".
    {"LaterEntryOnly", ItemPageRemovals, "http://a/x_60x6_.webp0.jpg\"", "http://a/x_60x60.jpg"},
    {"ItemPageSizesAreNotStylesheetSizes", StylesheetStageRemovals, "http://a/x.jpg_60x60.jpg\"",
     "http://a/x.jpg_60x60.jpg"},
    {"StylesheetStageSizes", StylesheetStageRemovals,
     "http://a/x.jpg_30x30.jpg_160x160.jpg_40x40.jpg_.webp\"", "http://a/x.jpg"},
    {"QuotesAndParenthesesEverywhere", QuoteRemovals, "http://a/'x'\").jpg\"", "http://a/x.jpg"},
    {"CssMatchInSingleQuotes", QuoteRemovals, "http://a/b/a.png')", "http://a/b/a.png"},
    {"QuoteRemovalsKeepSizes", QuoteRemovals, "http://a/x.jpg_60x60.jpg\"",
     "http://a/x.jpg_60x60.jpg"},
    // Removals go character by character: 0xB0 takes the ")" after it as its second byte.
    {"TrailingByteIsNotAParenthesis", QuoteRemovals, "http://a/\xb0).jpg)", "http://a/\xb0).jpg"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CleanLinkTest, ::testing::ValuesIn(cleanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemovalLists, ShareTheirFirstThreeEntriesAndEndInWebp) {
    // Checks all three lists, copied into RemovalList values.
    for (const RemovalList list : {RemovalList(ItemPageRemovals), RemovalList(QuoteRemovals),
                                   RemovalList(StylesheetStageRemovals)}) {
        ASSERT_GE(list.size(), 3u);
        // All three lists begin with ")", "'" and the double quote, so the closers a match brings
        // are removed first.
        EXPECT_EQ(list[0], ")");
        EXPECT_EQ(list[1], "'");
        EXPECT_EQ(list[2], "\"");
    }
    EXPECT_EQ(ItemPageRemovals.back(), "_.webp");
    EXPECT_EQ(StylesheetStageRemovals.back(), "_.webp");
}

struct FormatCase {
    text::Text link;
    text::Text format;
    bool expected;
};

class HasFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(HasFormatTest, LooksForTheFormatAnywhere) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(hasFormat(c.link, c.format), c.expected) << c.link << " / " << c.format;
}

// hasFormat is case-sensitive and searches the whole link, queries and later suffixes included. An
// empty format is found in a non-empty link but not in an empty one.
INSTANTIATE_TEST_SUITE_P(Cases, HasFormatTest,
                         ::testing::Values(FormatCase{"http://a/x.jpg", ".jpg", true},
                                           FormatCase{"http://a/x.jpg?w=1", ".jpg", true},
                                           FormatCase{"http://a/x.JPG", ".jpg", false},
                                           FormatCase{"http://a/x.jpg_.png", ".jpg", true},
                                           FormatCase{"http://a/x.jpg_.png", ".png", true},
                                           FormatCase{"http://a/x.gif", ".png", false},
                                           FormatCase{"http://a/x", "", true},
                                           FormatCase{"", "", false},
                                           FormatCase{"", ".jpg", false}));

} // namespace
} // namespace shibei::engine
