#include "engine/full_size.h"

#include <gtest/gtest.h>

namespace shibei::engine {
namespace {

struct FullSizeCase {
    const char* address;
    const char* fullSize;
};

void PrintTo(const FullSizeCase& row, std::ostream* out) {
    *out << row.address;
}

class FullSizeTest : public ::testing::TestWithParam<FullSizeCase> {};

TEST_P(FullSizeTest, CutsTheVariantSuffixOfTheLastPiece) {
    const FullSize result = fullSizeOf(GetParam().address);
    EXPECT_EQ(result.address, GetParam().fullSize);
    EXPECT_EQ(result.trimmed, std::string_view(GetParam().address) != GetParam().fullSize);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, FullSizeTest,
    ::testing::Values(
        FullSizeCase{"http://h/i/X.jpg_60x60q90.jpg_.webp", "http://h/i/X.jpg"},
        FullSizeCase{"http://h/i/X.jpg_Q75.jpg", "http://h/i/X.jpg"},
        FullSizeCase{"http://h/i/X.png_400x400.png", "http://h/i/X.png"},
        FullSizeCase{"http://h/i/X.jpg_.webp", "http://h/i/X.jpg"},
        FullSizeCase{"http://h/i/X.jpeg_200x200.jpeg", "http://h/i/X.jpeg"},
        FullSizeCase{"http://h/i/X.gif_b.gif", "http://h/i/X.gif"},
        FullSizeCase{"http://h/i/X.webp_s.jpg", "http://h/i/X.webp"},
        FullSizeCase{"http://h/i/X.JPG_60x60.JPG", "http://h/i/X.JPG"},
        // The query and fragment stay, also when they hold what looks like a suffix.
        FullSizeCase{"http://h/i/X.jpg_60x60.jpg?v=2", "http://h/i/X.jpg?v=2"},
        FullSizeCase{"http://h/i/X.jpg?t=.jpg_1", "http://h/i/X.jpg?t=.jpg_1"},
        FullSizeCase{"http://h/i/X.jpg_q.jpg#top", "http://h/i/X.jpg#top"},
        // The first extension with a "_" decides, even after a dotted name.
        FullSizeCase{"http://h/i/a.b.png_1.jpg_2.webp", "http://h/i/a.b.png"},
        // Not a suffix: no underscore right after, another extension, or an earlier folder.
        FullSizeCase{"http://h/i/X.jpg", "http://h/i/X.jpg"},
        FullSizeCase{"http://h/i/X_60x60.jpg", "http://h/i/X_60x60.jpg"},
        FullSizeCase{"http://h/i/X.jpgx_1.jpg", "http://h/i/X.jpgx_1.jpg"},
        FullSizeCase{"http://h/i/X.bmp_1.bmp", "http://h/i/X.bmp_1.bmp"},
        FullSizeCase{"http://h/a.jpg_d/X.png", "http://h/a.jpg_d/X.png"}, FullSizeCase{"", ""},
        // Queries that ask for a resized or re-encoded copy go, with the suffix chain, in any
        // case; other parameters and the fragment stay.
        FullSizeCase{"http://h/i/X.jpg?x-oss-process=image/resize,w_200", "http://h/i/X.jpg"},
        FullSizeCase{"http://h/i/X.jpg_60x60.jpg?imageView2/2/w/200/q/75", "http://h/i/X.jpg"},
        FullSizeCase{"http://h/i/X.png?imageMogr2/thumbnail/!50p", "http://h/i/X.png"},
        FullSizeCase{"http://h/i/X.jpg?width=200&height=100", "http://h/i/X.jpg"},
        FullSizeCase{"http://h/i/X.jpg?W=200&token=abc&Q=80#top", "http://h/i/X.jpg?token=abc#top"},
        FullSizeCase{"http://h/i/X.jpg?token=abc&x-oss-process=image/format,webp",
                     "http://h/i/X.jpg?token=abc"},
        FullSizeCase{"http://h/i/X.jpg?&&w=1&", "http://h/i/X.jpg"},
        // Names that only begin like a variant parameter stay.
        FullSizeCase{"http://h/i/X.jpg?wx=1&heights=2", "http://h/i/X.jpg?wx=1&heights=2"},
        FullSizeCase{"http://h/i/X.jpg?#w=1", "http://h/i/X.jpg?#w=1"}));

TEST(FirstOfEachTest, KeepsTheFirstPlaceOfEachAddress) {
    EXPECT_EQ(firstOfEach({"a", "b", "a", "c", "b", "a"}), (std::vector<std::size_t>{0, 1, 3}));
    EXPECT_EQ(firstOfEach({}), std::vector<std::size_t>{});
}

} // namespace
} // namespace shibei::engine
