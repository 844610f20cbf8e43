#include "engine/fetched_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/marker_address.h"

namespace shibei::engine {
namespace {

using namespace std::string_literals;

text::Bytes bytes(const std::string& text) {
    return text::Bytes(text.begin(), text.end());
}

TEST(FetchedTextTest, TheTextEndsAtTheFirstZeroByteAsBytesToTextReadsIt) {
    for (const std::string& body : {""s, "abc"s, "ab\0cd"s, "\0"s, "\xd6\xd0\0x"s}) {
        const FetchedText fetched{bytes(body)};
        EXPECT_EQ(fetched.view(), text::bytesToText(bytes(body)));
    }
}

// In place, the same text as the item page stage's replaceText(text, ")", "\"").
TEST(FetchedTextTest, PrepareQuotesIsReplaceTextInPlace) {
    const std::string bodies[] = {
        "",
        ")",
        "url(http://a/b.png) x)",
        "\x81)",          // ")" as the second byte of a character stays
        "\x81))",         // the next one is replaced
        "a\xd6\xd0)\xb0", // a lead byte at the very end
        "x)\0y)"s,        // past the zero byte nothing counts
    };
    for (const std::string& body : bodies) {
        FetchedText fetched{bytes(body)};
        const text::Text expected = text::replaceText(fetched.view(), ")", "\"");
        fetched.prepareQuotes();
        EXPECT_EQ(fetched.view(), expected) << body;
    }
}

TEST(MarkerAddressTest, TheAddressIsAViewIntoTheText) {
    const std::string text = "x \"descUrl\":\"//d/x.htm\",";
    const auto address = addressSpanAfter(text, "descUrl\":\"");
    ASSERT_TRUE(address);
    EXPECT_EQ(*address, "//d/x.htm");
    EXPECT_EQ(address->data(), text.data() + 13);
    EXPECT_FALSE(addressSpanAfter(text, ""));
}

} // namespace
} // namespace shibei::engine
