#include "text/readable_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace shibei::text {
namespace {

TEST(ReadableBytesTest, KeepsValidUtf8AndEscapesEveryOtherByte) {
    const struct {
        std::string bytes;
        std::string readable;
    } cases[] = {
        {"", ""},
        {"a%2F.jpg", "a%2F.jpg"},
        {"\xc2\x80", "\xc2\x80"},                 // the smallest two-byte form
        {"\xe5\x9b\xbe", "图"},                   // three bytes
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}, // four bytes
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"}, // U+10FFFF
        {"\x80", "%80"},                          // a lone continuation byte
        {"\xff\xfe", "%FF%FE"},
        {"\xc0\xaf", "%C0%AF"},                 // an overlong "/"
        {"\xe0\x80\xaf", "%E0%80%AF"},          // the same, three bytes long
        {"\xed\xa0\x80", "%ED%A0%80"},          // a surrogate
        {"\xf4\x90\x80\x80", "%F4%90%80%80"},   // above U+10FFFF
        {"\xe5\x9b", "%E5%9B"},                 // cut at the end
        {"\xe5\x9bx\xe5\x9b\xbe", "%E5%9Bx图"}, // cut in the middle: the rest is read again
        {"\xd6\xd0", "%D6%D0"},                 // GB18030 "中" is no UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeNonUtf8(c.bytes), c.readable) << c.readable;
    }
}

} // namespace
} // namespace shibei::text
