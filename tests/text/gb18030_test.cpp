// The table converter against glibc's iconv, which it replaced: names saved on Linux so far came
// from iconv, so the two must agree on every character, valid or not. Linux only.

#include "text/gb18030.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shibei::text {
namespace {

using namespace std::string_view_literals;

// The conversion as the program made it before the tables: the whole input or nothing.
class IconvReference {
public:
    IconvReference(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvReference() {
        if (ok()) {
            iconv_close(m_cd);
        }
    }
    IconvReference(const IconvReference&) = delete;
    IconvReference& operator=(const IconvReference&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> operator()(std::string_view input) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        m_buffer.resize(input.size() * 2 + 8);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* out = m_buffer.data();
        std::size_t outLeft = m_buffer.size();
        if (iconv(m_cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 ||
            iconv(m_cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        return std::string(m_buffer.data(), out);
    }

private:
    iconv_t m_cd;
    std::string m_buffer;
};

std::string hexBytes(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!out.empty()) {
            out += ' ';
        }
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }
    return out;
}

std::string shown(const std::optional<std::string>& result) {
    return result ? "[" + hexBytes(*result) + "]" : "nullopt";
}

std::string utf8Of(std::uint32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

using Conversion = std::optional<std::string> (*)(std::string_view);

// Runs both converters over many inputs and keeps the first few disagreements for the message,
// so that a wrong table reads as a handful of examples rather than a million failures.
class Comparison {
public:
    Comparison(Conversion converter, IconvReference& reference)
        : m_converter(converter), m_reference(reference) {}

    void check(std::string_view input) {
        ++m_inputs;
        const auto expected = m_reference(input);
        const auto actual = m_converter(input);
        m_accepted += expected.has_value();
        if (actual != expected) {
            if (++m_mismatches <= 10) {
                m_report += "\n  [" + hexBytes(input) + "]: " + shown(actual) + ", iconv " +
                            shown(expected);
            }
        }
    }

    std::size_t inputs() const { return m_inputs; }
    std::size_t accepted() const { return m_accepted; }

    ::testing::AssertionResult agreed() const {
        if (m_mismatches == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << m_mismatches << " of " << m_inputs << " inputs differ from iconv:" << m_report;
    }

private:
    Conversion m_converter;
    IconvReference& m_reference;
    std::size_t m_inputs = 0;
    std::size_t m_accepted = 0;
    std::size_t m_mismatches = 0;
    std::string m_report;
};

class Gb18030Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_iconvToUtf8.ok());
        ASSERT_TRUE(m_iconvToGb18030.ok());
    }

    IconvReference m_iconvToUtf8{"UTF-8", "GB18030"};
    IconvReference m_iconvToGb18030{"GB18030", "UTF-8"};
};

std::string bytesOf(std::initializer_list<unsigned> values) {
    std::string out;
    for (const unsigned value : values) {
        out += static_cast<char>(value);
    }
    return out;
}

// Every byte, every byte pair, and every four-byte shape (lead, digit, lead, digit) with each of
// its bytes also just outside its range, so that codes next to the valid ones are tried too.
TEST_F(Gb18030Test, DecodesEverySequenceAsIconvDoes) {
    Comparison comparison(gb18030ToUtf8, m_iconvToUtf8);
    for (unsigned b0 = 0; b0 < 0x100; ++b0) {
        comparison.check(bytesOf({b0}));
        for (unsigned b1 = 0; b1 < 0x100; ++b1) {
            comparison.check(bytesOf({b0, b1}));
        }
    }
    std::vector<unsigned> thirds{0x00, 0x30, 0x39, 0x40, 0x7F};
    for (unsigned b = 0x80; b < 0x100; ++b) {
        thirds.push_back(b);
    }
    std::vector<unsigned> fourths{0x00, 0x2F, 0x3A, 0x40, 0x81, 0xFF};
    for (unsigned b = 0x30; b <= 0x39; ++b) {
        fourths.push_back(b);
    }
    for (unsigned b0 = 0x80; b0 < 0x100; ++b0) {
        for (unsigned b1 = 0x30; b1 <= 0x39; ++b1) {
            for (const unsigned b2 : thirds) {
                for (const unsigned b3 : fourths) {
                    comparison.check(bytesOf({b0, b1, b2, b3}));
                }
            }
        }
    }
    EXPECT_TRUE(comparison.agreed());
    // Not a vacuous agreement on refusing everything: over a million codes decode.
    EXPECT_GT(comparison.accepted(), 1'000'000u) << "of " << comparison.inputs();
}

TEST_F(Gb18030Test, EncodesEveryScalarValueAsIconvDoes) {
    Comparison comparison(utf8ToGb18030, m_iconvToGb18030);
    for (std::uint32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        // Surrogates go in as their three-byte forms, which both must refuse.
        comparison.check(utf8Of(codePoint));
    }
    EXPECT_TRUE(comparison.agreed());
    EXPECT_GT(comparison.accepted(), 1'000'000u) << "of " << comparison.inputs();
}

// Malformed UTF-8 of every kind: every byte pair, and three- and four-byte sequences that start
// with a lead byte and go on with bytes at the edges of the continuation range (overlong forms,
// surrogates, past U+10FFFF, truncated, a continuation byte missing).
TEST_F(Gb18030Test, RefusesMalformedUtf8AsIconvDoes) {
    Comparison comparison(utf8ToGb18030, m_iconvToGb18030);
    for (unsigned b0 = 0; b0 < 0x100; ++b0) {
        comparison.check(bytesOf({b0}));
        for (unsigned b1 = 0; b1 < 0x100; ++b1) {
            comparison.check(bytesOf({b0, b1}));
        }
    }
    const unsigned edges[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F,
                              0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF4, 0xFF};
    for (unsigned b0 = 0xC0; b0 < 0x100; ++b0) {
        for (const unsigned b1 : edges) {
            for (const unsigned b2 : edges) {
                comparison.check(bytesOf({b0, b1, b2}));
                for (const unsigned b3 : edges) {
                    comparison.check(bytesOf({b0, b1, b2, b3}));
                }
            }
        }
    }
    for (const std::string_view longForm :
         {"\xF8\x88\x80\x80\x80"sv, "\xFC\x84\x80\x80\x80\x80"sv, "\xFB\xBF\xBF\xBF\xBF"sv,
          "\xFD\xBF\xBF\xBF\xBF\xBF"sv, "\xFE\xFE\xFF\xFF"sv}) {
        comparison.check(longForm);
    }
    EXPECT_TRUE(comparison.agreed());
}

// Whole strings, and glibc's particular answers written out: these hold the converter to them
// even where both iconv and the tables would change together.
struct KnownCase {
    std::string_view gb18030;
    std::string_view utf8;
};

constexpr KnownCase BothWays[] = {
    {""sv, ""sv},
    {"a\0b"sv, "a\0b"sv},
    {"\xD6\xD0\xCE\xC4 IMG_01.jpg"sv, "中文 IMG_01.jpg"sv},
    {"\x81\x30\x81\x30"sv, "\u0080"sv},
    {"\xA2\xE3"sv, "€"sv},
    {"\xA3\xA0"sv, "\uE5E5"sv},
    {"\xA6\xD9"sv, "\uFE10"sv},
    {"\xFE\x59"sv, "\u9FB4"sv},
    {"\x81\x35\xF4\x37"sv, "\uE7C7"sv},
    {"\x84\x31\xA4\x39"sv, "\uFFFF"sv},
    {"\x90\x30\x81\x30"sv, "\U00010000"sv},
    {"\xE3\x32\x9A\x35"sv, "\U0010FFFF"sv},
    {"\xFE\x51"sv, "\U00020087"sv},
    {"\x95\x32\x82\x36\xD6\xD0\xFE\x91z"sv, "\U00020000中\U000241FEz"sv},
};

// Four-byte codes of characters that glibc encodes with a two-byte code of its own.
struct OneWayCase {
    std::string_view gb18030;
    std::string_view utf8;
    std::string_view encodedBack;
};

constexpr OneWayCase DecodedOnly[] = {
    {"\x95\x32\x90\x31"sv, "\U00020087"sv, "\xFE\x51"sv},
    {"\x96\x35\xB6\x30"sv, "\U000241FE"sv, "\xFE\x91"sv},
};

constexpr std::string_view InvalidGb18030[] = {
    "\x80"sv,
    "\xFF"sv,
    "\xD6"sv,         // truncated two-byte code
    "\xD6\xD0\xD6"sv, // ... after a whole one
    "\x81\x30"sv,     // truncated four-byte code
    "\x81\x30\x81"sv,
    "\x81\x30\x81\x30\x81"sv,
    "\x81\x7F"sv,
    "\x81\xFF"sv,
    "\x81\x3A"sv,
    "\x81\x30\x7F\x30"sv,
    "\x81\x30\x81\x3A"sv,
    "\x84\x31\xA5\x30"sv, // past the Basic Multilingual Plane's codes
    "\x8F\x39\xFE\x39"sv, // before the supplementary planes'
    "\xE3\x32\x9A\x36"sv, // past U+10FFFF
    "\xFE\x39\xFE\x39"sv,
    "ok\x80ok"sv,
};

constexpr std::string_view InvalidUtf8[] = {
    "\xED\xA0\x80"sv,             // lone high surrogate
    "\xED\xBF\xBF"sv,             // lone low surrogate
    "\xED\xA0\xBD\xED\xB2\xA9"sv, // a surrogate pair, as CESU-8 writes U+1F4A9
    "\xC0\xAF"sv,                 // overlong
    "\xC1\xBF"sv,
    "\xE0\x80\xAF"sv,
    "\xE0\x9F\xBF"sv,
    "\xF0\x80\x80\xAF"sv,
    "\xF0\x8F\xBF\xBF"sv,
    "\xF4\x90\x80\x80"sv, // past U+10FFFF
    "\xF7\xBF\xBF\xBF"sv,
    "\xF8\x88\x80\x80\x80"sv,
    "\x80"sv, // stray continuation byte
    "\xBF"sv,
    "\xE4\xB8"sv,         // truncated
    "\xE4\xB8\xAD\xE4"sv, // ... after a whole character
    "\xF0\xA0\x80"sv,
    "\xE4\x41\xAD"sv,
    "\xFE"sv,
    "\xFF"sv,
    "\uE78D"sv, // private use, no longer encoded by glibc
    "\uE864"sv,
    "name\uE816.jpg"sv,
};

TEST_F(Gb18030Test, KnownStrings) {
    for (const auto& [gb18030, utf8] : BothWays) {
        SCOPED_TRACE("[" + hexBytes(gb18030) + "]");
        EXPECT_EQ(gb18030ToUtf8(gb18030), utf8);
        EXPECT_EQ(utf8ToGb18030(utf8), gb18030);
        EXPECT_EQ(m_iconvToUtf8(gb18030), utf8);
        EXPECT_EQ(m_iconvToGb18030(utf8), gb18030);
    }
    for (const auto& [gb18030, utf8, encodedBack] : DecodedOnly) {
        SCOPED_TRACE("[" + hexBytes(gb18030) + "]");
        EXPECT_EQ(gb18030ToUtf8(gb18030), utf8);
        EXPECT_EQ(utf8ToGb18030(utf8), encodedBack);
        EXPECT_EQ(m_iconvToUtf8(gb18030), utf8);
        EXPECT_EQ(m_iconvToGb18030(utf8), encodedBack);
    }
    for (const std::string_view gb18030 : InvalidGb18030) {
        SCOPED_TRACE("[" + hexBytes(gb18030) + "]");
        EXPECT_EQ(gb18030ToUtf8(gb18030), std::nullopt);
        EXPECT_EQ(m_iconvToUtf8(gb18030), std::nullopt);
    }
    for (const std::string_view utf8 : InvalidUtf8) {
        SCOPED_TRACE("[" + hexBytes(utf8) + "]");
        EXPECT_EQ(utf8ToGb18030(utf8), std::nullopt);
        EXPECT_EQ(m_iconvToGb18030(utf8), std::nullopt);
    }
}

} // namespace
} // namespace shibei::text
