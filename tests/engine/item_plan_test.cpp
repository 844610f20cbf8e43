#include "engine/item_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/image_check.h"
#include "text/gb18030.h"

namespace shibei::engine {
namespace {

text::Text gb(const std::string& utf8) {
    return text::utf8ToGb18030(utf8).value();
}

std::string utf8(const text::Text& text) {
    return text::gb18030ToUtf8(text).value();
}

struct NameCase {
    std::string given;   // UTF-8
    std::string cleaned; // UTF-8
};

TEST(CleanNameTest, GivesANameThatLinuxAndWindowsBothTake) {
    const std::string thirty(30, 'x');
    const std::string hanzi30 = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) {
            s += "款";
        }
        return s;
    }();
    const NameCase cases[] = {
        {"a/b\\c:d*e?f\"g<h>i|j", "a b c d e f g h i j"},
        {"  连衣裙 2024 新款. . ", "连衣裙 2024 新款"},
        {"tab\there\x01\x7f", "tab here"},
        {"c1\xC2\x9B[31m", "c1 [31m"}, // U+009B opens a control sequence on some terminals
        {"...", ""},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"console", "console"},
        {"红色/蓝色", "红色 蓝色"},
        // 80 bytes of UTF-8 at most, cut between characters: 26 of 3 bytes each.
        {hanzi30, hanzi30.substr(0, 78)},
        {thirty + thirty + thirty, thirty + thirty + std::string(20, 'x')},
        // The cut leaves no trailing space behind.
        {std::string(79, 'y') + " z", std::string(79, 'y')},
        {"", ""},
        // Bidirectional controls and zero-width characters leave nothing behind, not a space.
        {"abc\u202Egpj.exe", "abcgpj.exe"},
        {"\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069红", "红"},
        {"连\u200B衣\u200C裙\u200D \u2060\uFEFF新款", "连衣裙 新款"},
        {"\u200Bx\u200B", "x"},
        // Their neighbours stay: a non-breaking space, an en dash, a word joiner's neighbours.
        {"a\u00A0b\u2013c\u2061d", "a\u00A0b\u2013c\u2061d"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(utf8(cleanName(gb(c.given))), c.cleaned) << c.given;
    }
}

TEST(ItemFolderNameTest, JoinsIdAndTitleCleaned) {
    EXPECT_EQ(utf8(itemFolderName("123", gb("夏季 T恤: 男款?"))), "123 夏季 T恤 男款");
    EXPECT_EQ(utf8(itemFolderName("", gb("标题"))), "标题");
    EXPECT_EQ(itemFolderName("123", ""), "123");
    // A whole title of 30 characters stays whole.
    const std::string title30 = "汀屿美利奴羊毛圆领毛衣男女同款秋冬保暖针织衫加厚款式经典";
    EXPECT_EQ(utf8(itemFolderName("760123456789", gb(title30))), "760123456789 " + title30);
    EXPECT_EQ(itemFolderName("", ""), "item");

    // Without an id the address's code keeps two items of one title apart; with one, the name
    // stays "<id> <title>". The code is the same on every run and ignores the fragment.
    const text::Text first = "http://shop.test/goods?sku=blue";
    const text::Text second = "http://shop.test/goods?sku=red";
    EXPECT_EQ(addressCode(first), addressCode("http://shop.test/goods?sku=blue#detail"));
    EXPECT_NE(addressCode(first), addressCode(second));
    EXPECT_EQ(addressCode(""), "811c9dc5"); // FNV-1a's offset basis: no byte hashed
    EXPECT_EQ(addressCode("a"), "e40c292c");
    EXPECT_EQ(utf8(itemFolderName("", gb("标题"), first)), "标题 [" + addressCode(first) + "]");
    EXPECT_EQ(utf8(itemFolderName("", "", second)), "item [" + addressCode(second) + "]");
    EXPECT_EQ(utf8(itemFolderName("123", gb("标题"), first)), "123 标题");
    // A long title is cut to make room: the code is never lost.
    const std::string name = utf8(itemFolderName("", gb(std::string(200, 'x')), first));
    EXPECT_EQ(name, std::string(149, 'x') + " [" + addressCode(first) + "]");
    // An item's: the id its page gave, else its address's; the picker shows what the plan makes.
    RenderedItem item;
    item.address = "http://shop.test/item.htm?id=600100200300";
    item.title = gb("标题");
    EXPECT_EQ(utf8(itemFolderNameOf(item)), "600100200300 标题");
    item.id = "778899";
    EXPECT_EQ(utf8(itemFolderNameOf(item)), "778899 标题");
    EXPECT_EQ(planItem(item, {}).folder, itemFolderNameOf(item));
}

RenderedLink link(const std::string& address, ImageGroup group, int side = 400,
                  std::vector<std::string> colours = {}) {
    RenderedLink made;
    made.address = "http://cdn.test/" + address;
    made.group = group;
    made.width = side;
    made.height = side;
    for (const std::string& colour : colours) {
        made.colours.push_back(gb(colour));
    }
    return made;
}

// A page as an item page shows it: the gallery, colours (two sharing a picture, one unnamed),
// the description, the video and its poster, a size chart, other items, the shop's logo and
// an icon.
RenderedItem samplePage() {
    RenderedItem item;
    const auto loaded = [](RenderedLink link, int side) {
        link.naturalWidth = side;
        link.naturalHeight = side;
        return link;
    };
    item.address = "http://shop.test/item.htm?id=1001";
    item.title = gb("夏装 连衣裙");
    item.links = {
        link("m1.jpg", ImageGroup::Main),
        link("red.jpg", ImageGroup::Colour, 40, {"红色"}),
        link("m2.jpg", ImageGroup::Main),
        link("pink.jpg", ImageGroup::Colour, 40, {"酒红", "粉色", "红", "玫红/深", "粉色"}),
        loaded(link("plain.jpg", ImageGroup::Colour, 40, {""}), 100),
        link("d1.jpg", ImageGroup::Description, 750),
        link("v.mp4", ImageGroup::Video, 400),
        link("poster.jpg", ImageGroup::Poster, 400),
        link("chart.png", ImageGroup::Other, 300),
        link("other1.jpg", ImageGroup::OtherItems, 200),
        link("d2.jpg?x=1", ImageGroup::Description, 750),
        link("logo.png", ImageGroup::Other, 80),
        link("icon.png", ImageGroup::Description, 16), // a spacer in the description
        link("tiny.jpg", ImageGroup::Description, 120),
    };
    item.links[11].furniture = true;
    item.links[11].logo = true;
    item.links[12].furniture = true;
    return item;
}

std::vector<std::string> stemsOf(const ItemPlan& plan) {
    std::vector<std::string> stems;
    for (const PlannedFile& file : plan.files) {
        stems.push_back(utf8(file.stem) + " <- " +
                        std::string(samplePage().links[file.link].address.substr(16)));
    }
    return stems;
}

std::vector<std::string> leftOutOf(const ItemPlan& plan) {
    static const char* const Reasons[] = {"other item", "logo", "furniture", "too small",
                                          "not chosen"};
    std::vector<std::string> left;
    for (const LeftOutPicture& picture : plan.leftOut) {
        left.push_back(samplePage().links[picture.link].address.substr(16) + " " +
                       Reasons[static_cast<int>(picture.reason)]);
    }
    return left;
}

TEST(PlanItemTest, SortsByRoleAndNumbersInPageOrder) {
    const ItemPlan plan = planItem(samplePage(), {});
    EXPECT_EQ(utf8(plan.folder), "1001 夏装 连衣裙");
    EXPECT_EQ(stemsOf(plan), (std::vector<std::string>{
                                 "1001 夏装 连衣裙/主图/01 <- m1.jpg",
                                 "1001 夏装 连衣裙/主图/02 <- m2.jpg",
                                 "1001 夏装 连衣裙/颜色/01 红色 <- red.jpg",
                                 "1001 夏装 连衣裙/颜色/02 酒红、粉色、红、玫红 深 <- pink.jpg",
                                 "1001 夏装 连衣裙/颜色/03 <- plain.jpg",
                                 "1001 夏装 连衣裙/详情/01 <- d1.jpg",
                                 "1001 夏装 连衣裙/详情/02 <- d2.jpg?x=1",
                                 "1001 夏装 连衣裙/详情/03 <- tiny.jpg",
                                 "1001 夏装 连衣裙/视频/主图视频 <- v.mp4",
                                 "1001 夏装 连衣裙/视频/封面 <- poster.jpg",
                                 "1001 夏装 连衣裙/其他/01 <- chart.png",
                             }));
    EXPECT_EQ(leftOutOf(plan), (std::vector<std::string>{"other1.jpg other item", "logo.png logo",
                                                         "icon.png furniture"}));
    for (const PlannedFile& file : plan.files) {
        EXPECT_TRUE(file.extensionFromBytes);
    }
}

TEST(PlanItemTest, OthersMinimumSizeAndFlatLayout) {
    ItemOptions options;
    options.others = true;
    options.minSize = 150;
    ItemPlan plan = planItem(samplePage(), options);
    const auto stems = stemsOf(plan);
    EXPECT_EQ(stems.back(), "1001 夏装 连衣裙/其他商品/01 <- other1.jpg");
    // The tiny picture is shown at 120 px: too small. The colours are shown at 40 px as
    // swatches, which says nothing of their pictures; the one loaded at full size is measured
    // by that. The video is no picture and keeps its place.
    EXPECT_EQ(leftOutOf(plan),
              (std::vector<std::string>{"plain.jpg too small", "logo.png logo",
                                        "icon.png furniture", "tiny.jpg too small"}));

    options = {};
    options.layout = Layout::Flat;
    plan = planItem(samplePage(), options);
    EXPECT_TRUE(plan.folder.empty());
    ASSERT_EQ(plan.files.size(), 11u);
    EXPECT_EQ(plan.files[0].stem, "m1.jpg");
    // The query names no file.
    EXPECT_EQ(plan.files[9].stem, "d2.jpg");
    EXPECT_FALSE(plan.files[9].extensionFromBytes);
}

TEST(PlanItemTest, ThePickersTicksDecide) {
    std::vector<bool> chosen(samplePage().links.size(), true);
    chosen[0] = false;  // the first main picture: the next one becomes 01
    chosen[13] = false; // tiny, under the minimum: too small rather than not chosen
    ItemOptions options;
    options.minSize = 150;
    const ItemPlan plan = planItem(samplePage(), options, &chosen);
    const auto stems = stemsOf(plan);
    EXPECT_EQ(stems.front(), "1001 夏装 连衣裙/主图/01 <- m2.jpg");
    // Ticked furniture and other items are saved: the logo and icon under 其他, whatever their
    // group, and a spacer of the description there too, not among the description's pictures.
    EXPECT_EQ(stems.back(), "1001 夏装 连衣裙/其他商品/01 <- other1.jpg");
    EXPECT_EQ(std::count_if(stems.begin(), stems.end(),
                            [](const std::string& s) { return s.find("/其他/") != s.npos; }),
              3);
    EXPECT_EQ(leftOutOf(plan),
              (std::vector<std::string>{"m1.jpg not chosen", "tiny.jpg too small"}));
}

TEST(PlanItemTest, NumbersWidenPastNinetyNine) {
    RenderedItem item;
    item.id = "7";
    for (int i = 0; i < 120; ++i) {
        item.links.push_back(link("d" + std::to_string(i) + ".jpg", ImageGroup::Description));
    }
    const ItemPlan plan = planItem(item, {});
    EXPECT_EQ(utf8(plan.files.front().stem), "7/详情/001");
    EXPECT_EQ(utf8(plan.files.back().stem), "7/详情/120");
}

// The number that a file standing in a role folder holds, whatever its extension and colour
// names: what a picture new to the folder must not take. Names of no number (the long picture, a
// user's own file) hold none.
TEST(RoleNumberOfTest, ReadsTheNumbersThatRoleFileNameGives) {
    struct Case {
        ImageGroup role;
        const char* name;
        std::optional<std::size_t> number;
    } const cases[] = {
        {ImageGroup::Other, "02.jpg", 2},
        {ImageGroup::Main, "117.webp", 117},
        {ImageGroup::Colour, "03 红色、大红.png", 3},
        {ImageGroup::Colour, "03", 3},
        {ImageGroup::Video, "主图视频.mp4", 1},
        {ImageGroup::Video, "主图视频-3.mp4", 3},
        {ImageGroup::Poster, "封面-2.jpg", 2},
        {ImageGroup::Poster, "主图视频.mp4", std::nullopt},
        {ImageGroup::Description, "长图.jpg", std::nullopt},
        {ImageGroup::Description, "长图-1.jpg", std::nullopt},
        {ImageGroup::Other, "2b.jpg", std::nullopt},
        {ImageGroup::Other, "00.jpg", std::nullopt},
        {ImageGroup::Other, ".shibei-12-0.part", std::nullopt},
        {ImageGroup::Other, "99999999999999999999.jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roleNumberOf(c.role, gb(c.name)), c.number) << c.name;
    }
    // Each name that roleFileName gives reads back as its number.
    RenderedLink red;
    red.colours = {gb("红色")};
    for (const ImageGroup role : {ImageGroup::Main, ImageGroup::Colour, ImageGroup::Video,
                                  ImageGroup::Poster, ImageGroup::Other}) {
        for (const std::size_t number : {1u, 2u, 10u, 100u}) {
            EXPECT_EQ(roleNumberOf(role, roleFileName(red, role, number, 12) + ".jpg"), number)
                << utf8(roleFileName(red, role, number, 12));
        }
    }
}

TEST(ExtensionOfTest, NamesWhatTheBytesAre) {
    using std::string_literals::operator""s;
    const std::pair<std::string, const char*> cases[] = {
        {"\xff\xd8\xff\xe0", ".jpg"},
        {std::string("\x89PNG\r\n\x1a\n", 8), ".png"},
        {"GIF89a..", ".gif"},
        {"GIF87a..", ".gif"},
        {"RIFF\x10\0\0\0WEBPVP8 "s, ".webp"},
        {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, ".bmp"},
        // A text that begins "BM" is no bitmap: no reserved zeros, no known DIB header size.
        {"BMW 3 series, 2 doors, blue", ""},
        {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x29\0\0\0"s, ""},
        {"\0\0\0\x18"
         "ftypisom"s,
         ".mp4"},
        {"\0\0\0\x18"
         "ftypmp42"s,
         ".mp4"},
        {"\0\0\0\x1c"
         "ftypavif"s,
         ".avif"},
        {"\0\0\0\x18"
         "ftypheic"s,
         ".heic"},
        {"<html>", ""},
        {"RIFF\x10\0\0\0WAVE"s, ""},
        {"", ""},
    };
    for (const auto& [bytes, extension] : cases) {
        EXPECT_EQ(extensionOf(text::Bytes(bytes.begin(), bytes.end())), extension) << bytes;
    }
}

} // namespace
} // namespace shibei::engine
