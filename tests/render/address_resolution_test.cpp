/*
 * Checks the helpers that turn references found on a page into absolute addresses. resolveAddress
 * resolves a reference against its frame's address, srcsetAddresses splits a srcset into its
 * candidate addresses, and cssUrls picks the addresses out of a CSS value. The first runs as a
 * parameterised suite, with each row as its own test. The other two loop over rows in one test
 * each and tag any failure with its input.
 */
#include "address_resolution.h"

#include <gtest/gtest.h>

namespace shibei::render {
namespace {

struct ResolveCase {
    const char* frame;
    const char* reference;
    const char* resolved; // empty: not an address to fetch
};

// Lets gtest name a failing row by its frame and reference instead of dumping the struct's bytes.
void PrintTo(const ResolveCase& row, std::ostream* out) {
    *out << row.frame << " + " << row.reference;
}

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

// The result is compared as a std::string with the row's UTF-8 text, so an empty expectation
// asserts an empty result.
TEST_P(ResolveTest, ResolvesAgainstTheFrame) {
    EXPECT_EQ(
        resolveAddress(QString::fromUtf8(GetParam().frame), QString::fromUtf8(GetParam().reference))
            .toStdString(),
        GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(
    References, ResolveTest,
    ::testing::Values(
        ResolveCase{"http://a.test/item/page.html", "x.jpg", "http://a.test/item/x.jpg"},
        ResolveCase{"http://a.test/item/page.html", "../x.jpg", "http://a.test/x.jpg"},
        ResolveCase{"http://a.test/item/page.html", "/img/x.jpg", "http://a.test/img/x.jpg"},
        ResolveCase{"http://a.test/item/page.html", "//cdn.test/x.jpg_60x60.jpg",
                    "http://cdn.test/x.jpg_60x60.jpg"},
        ResolveCase{"https://a.test/item/page.html", "//cdn.test/x.jpg", "https://cdn.test/x.jpg"},
        ResolveCase{"http://a.test/p.html", "  https://b.test/x.png?v=1  ",
                    "https://b.test/x.png?v=1"},
        ResolveCase{"http://a.test/p.html?q=1", "?w=2", "http://a.test/p.html?w=2"},
        ResolveCase{"http://127.0.0.1:8080/d/desc.html", "i/x.jpg",
                    "http://127.0.0.1:8080/d/i/x.jpg"},
        ResolveCase{"http://a.test/p.html", "i/\xe5\x9b\xbe.jpg", "http://a.test/i/%E5%9B%BE.jpg"},
        ResolveCase{"http://a.test/p.html", "data:image/gif;base64,R0lGOD", ""},
        ResolveCase{"http://a.test/p.html", "javascript:void(0)", ""},
        ResolveCase{"http://a.test/p.html", "blob:http://a.test/1", ""},
        ResolveCase{"http://a.test/p.html", "", ""}, ResolveCase{"", "x.jpg", ""}));

TEST(SrcsetTest, GivesTheAddressesWithoutDescriptors) {
    const std::pair<const char*, QStringList> rows[] = {
        {"a.jpg 1x, b.jpg 2x", {"a.jpg", "b.jpg"}},
        {"//c/a.jpg_120x120.jpg 120w,//c/b.jpg 240w", {"//c/a.jpg_120x120.jpg", "//c/b.jpg"}},
        {"  a.jpg, b.jpg  ,  c.jpg 3x", {"a.jpg", "b.jpg", "c.jpg"}},
        // An address runs to white space: a comma inside it is a part of it.
        {"a.jpg,b.jpg 2x", {"a.jpg,b.jpg"}},
        {"a,1.jpg 1x", {"a,1.jpg"}},
        {"", {}},
    };
    // Width and density descriptors are dropped, addresses keep their written order, and an empty
    // srcset gives none.
    for (const auto& [srcset, addresses] : rows) {
        EXPECT_EQ(srcsetAddresses(QString::fromUtf8(srcset)), addresses) << srcset;
    }
}

TEST(CssUrlsTest, GivesEveryUrlItem) {
    const std::pair<const char*, QStringList> rows[] = {
        {R"(url("http://a/x.jpg"))", {"http://a/x.jpg"}},
        {R"(url('//a/x.png'), linear-gradient(red, blue), url(y.gif))", {"//a/x.png", "y.gif"}},
        {"url( z.webp )", {"z.webp"}},
        {"none", {}},
        // image-set() as this engine computes it, and as newer pages write it: plain strings are
        // candidates, a type() is none; a string elsewhere is no address.
        {R"(-webkit-image-set(url("http://a/x.jpg") 1x, url(y.jpg) 2x))",
         {"http://a/x.jpg", "y.jpg"}},
        {R"(image-set("a.jpg" 1x, 'b.avif' type("image/avif"), url(c.png) 2x))",
         {"a.jpg", "b.avif", "c.png"}},
        {R"(content: "x.jpg"; background-image: url(c.png), image-set("d\"e.jpg" 1x))",
         {"c.png", "d\"e.jpg"}},
        {R"(url("f.jpg"), curl("g.jpg"))", {"f.jpg"}},
    };
    // linear-gradient gives nothing, curl( is not taken for url(, and spaces inside url( ) are
    // trimmed.
    for (const auto& [value, urls] : rows) {
        EXPECT_EQ(cssUrls(QString::fromUtf8(value)), urls) << value;
    }
}

} // namespace
} // namespace shibei::render
