#include "text/text.h"

#include <gtest/gtest.h>

#include "text/gb18030.h"

namespace shibei::text {
namespace {

// "中" in GB18030 is D6 D0; its trailing byte D0 is also the lead byte of "新下载" etc. "乗" is
// 81 74 (a trail byte that is ASCII 't'); the four-byte form of U+20000 is 95 32 82 36.
const Text Zhong = "\xd6\xd0";
const Text TrailT = "\x81t";
const Text FourByte = "\x95\x32\x82\x36";

TEST(TextTest, RightText) {
    struct Case {
        Text text;
        int n;
        Text expected;
    } cases[] = {
        {"abc.jpg", 4, ".jpg"}, {"abc", 6, "abc"}, {"abc", 0, ""},
        {"abc", -3, ""},        {"", 1, ""},       {"a" + Zhong, 1, "\xd0"}, // cuts a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rightText(c.text, c.n), c.expected) << c.text << " " << c.n;
    }
}

TEST(TextTest, FindTextHonoursTwoByteCharacters) {
    struct Case {
        Text text;
        Text sub;
        int expected;
    } cases[] = {
        {"abcabc", "ca", 3},
        {"abc", "C", -1}, // exact case
        {"abc", "", 1},   // empty sub in a text
        {"", "", -1},     // empty sub in the empty text
        {"", "a", -1},
        {TrailT + "t", "t", 3},            // the 't' inside 81 74 is not a character
        {"a" + Zhong + "\xd0", "\xd0", 4}, // D0 as a trailing byte is skipped
        {FourByte + "2", "2", 5},          // bytes 2 and 4 of the four-byte form are skipped
        {Zhong + Zhong, Zhong, 1},
        {"x" + Zhong, Zhong, 2},
        {"ab\xd6", "\xd6", 3}, // a lone lead byte at the end is a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findText(c.text, c.sub), c.expected) << c.text << " / " << c.sub;
    }
}

TEST(TextTest, ReplaceText) {
    struct Case {
        Text text;
        Text sub;
        Text replacement;
        Text expected;
    } cases[] = {
        {"a)b)c", ")", "\"", "a\"b\"c"},
        {"aaaa", "aa", "a", "aa"}, // no overlaps, replacement not scanned again
        {"aaa", "aa", "", "a"},
        {"abc", "", "x", "abc"}, // empty sub: unchanged
        {"", "a", "x", ""},
        {"_6_60x60.jpg0x60.jpg", "_60x60.jpg", "", "_60x60.jpg"}, // a new occurrence stays
        {TrailT + "t", "t", "T", TrailT + "T"},
        {Zhong + "\xd0\xd6\xd0", Zhong, "z", "z\xd0\xd6\xd0"}, // D6 D0 at 3 straddles
        {"http://a/http://b", "http://", "", "a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaceText(c.text, c.sub, c.replacement), c.expected) << c.text;
    }
    EXPECT_EQ(replaceText("x_.webpy_.webp", "_.webp"), "xy"); // replacement left out: removed
}

TEST(TextTest, SplitText) {
    using Pieces = std::vector<Text>;
    struct Case {
        Text text;
        Text separator;
        Pieces expected;
    } cases[] = {
        {"a/b/", "/", {"a", "b"}},
        {"a//b", "/", {"a", "", "b"}},
        {"/", "/", {""}},
        {"//", "/", {"", ""}},
        {"", "/", {}},
        {"abc", "/", {"abc"}},
        {"/a", "/", {"", "a"}},
        {"http://h/img/c.jpg", "/", {"http:", "", "h", "img", "c.jpg"}},
        {TrailT + "t" + "/x", "t", {TrailT, "/x"}},
        {"a<m>b<m>c", "<m>", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitText(c.text, c.separator), c.expected) << c.text;
    }
}

TEST(TextTest, ConcatNumberAndBytes) {
    EXPECT_EQ(concatText({"a", "", "b", Zhong}), "ab" + Zhong);
    EXPECT_EQ(concatText({}), "");

    const std::pair<std::int32_t, Text> numbers[] = {
        {0, "0"},
        {7, "7"},
        {-5, "-5"},
        {1234567, "1234567"},
        {2147483647, "2147483647"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& [n, expected] : numbers) {
        EXPECT_EQ(numberToText(n), expected);
    }

    const Bytes withZero = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(bytesToText(withZero), "ab");
    EXPECT_EQ(bytesToText(Bytes{}), "");
    EXPECT_EQ(bytesToText(Bytes{'\xd6', '\xd0'}), Zhong);
}

TEST(TextTest, Gb18030RoundTrip) {
    EXPECT_EQ(utf8ToGb18030("中"), Zhong);
    EXPECT_EQ(gb18030ToUtf8(Zhong), "中");
    EXPECT_EQ(gb18030ToUtf8(FourByte), "\xf0\xa0\x80\x80"); // U+20000
    EXPECT_EQ(gb18030ToUtf8("\xd6"), std::nullopt);         // truncated character
    EXPECT_EQ(utf8ToGb18030("\xff"), std::nullopt);
}

} // namespace
} // namespace shibei::text
