#include "page_findings.h"

#include <gtest/gtest.h>

#include "described_links.h"

namespace shibei::render {
namespace {

using engine::ImageGroup;
using K = Found::Kind;

constexpr const char* Page = "http://shop.test/item.htm?id=100001";

Found at(Found::Kind kind, const char* value, int width, int height, ImageGroup group,
         const char* frame = Page) {
    Found found;
    found.kind = kind;
    found.frameAddress = QString::fromUtf8(frame);
    found.value = QString::fromUtf8(value);
    found.width = width;
    found.height = height;
    found.group = group;
    return found;
}

PageItem withId(const char* id) {
    PageItem item;
    item.id = QString::fromUtf8(id);
    return item;
}

PageItem withGallery(const QStringList& gallery) {
    PageItem item;
    item.gallery = gallery;
    return item;
}

PageItem withColours(const std::vector<ColourChoice>& colours) {
    PageItem item;
    item.colours = colours;
    return item;
}

PageItem titled(const char* title, const char* og, const char* heading, const char* document) {
    PageItem item;
    item.title = QString::fromUtf8(title);
    item.ogTitle = QString::fromUtf8(og);
    item.heading = QString::fromUtf8(heading);
    item.documentTitle = QString::fromUtf8(document);
    return item;
}

Found inLink(Found found, const char* link) {
    found.link = QString::fromUtf8(link);
    return found;
}

Found inHeader(Found found) {
    found.shopHeader = true;
    return found;
}

Found swatch(Found found, int choice, const char* name) {
    found.choice = choice;
    found.choiceName = QString::fromUtf8(name);
    return found;
}

struct RolesCase {
    const char* name;
    const char* address = Page;
    std::vector<Found> found;
    PageItem item;
    std::vector<std::string> expected;
};

void PrintTo(const RolesCase& given, std::ostream* out) {
    *out << given.name;
}

class RolesTest : public ::testing::TestWithParam<RolesCase> {};

TEST_P(RolesTest, GivesEachPictureItsRole) {
    const RolesCase& given = GetParam();
    PageFindings findings;
    findings.address = QString::fromUtf8(given.address);
    findings.found = given.found;
    findings.item = given.item;
    EXPECT_EQ(described(renderedItemOf(findings, {}).links), given.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RolesTest,
    ::testing::Values(
        // A picture inside a link to another item's page is that item's; a link to this item,
        // to the shop or to no item page changes nothing.
        RolesCase{
            "OtherItemsByLinkId",
            Page,
            {inLink(at(K::Address, "/a.jpg", 400, 400, ImageGroup::Main), "/item.htm?id=100001"),
             inLink(at(K::Address, "/b.jpg", 160, 160, ImageGroup::Other),
                    "http://shop.test/item.htm?spm=a1&id=200002"),
             inLink(at(K::Address, "/c.jpg", 160, 160, ImageGroup::Other),
                    "http://shop.test/i300003.htm"),
             inLink(at(K::Address, "/d.jpg", 160, 160, ImageGroup::Other),
                    "http://shop.test/item/400004.html#x"),
             inLink(at(K::Address, "/e.jpg", 300, 300, ImageGroup::Other),
                    "http://shop.test/search.htm?user_id=500005"),
             inLink(at(K::Address, "/f.jpg", 300, 300, ImageGroup::Description),
                    "http://shop.test/"),
             at(K::Address, "/g.jpg", 160, 160, ImageGroup::OtherItems)},
            {},
            {"http://shop.test/a.jpg Main", "http://shop.test/b.jpg OtherItems",
             "http://shop.test/c.jpg OtherItems", "http://shop.test/d.jpg OtherItems",
             "http://shop.test/e.jpg Other", "http://shop.test/f.jpg Description",
             "http://shop.test/g.jpg OtherItems"}},
        // Without an id of its own in the address, the page's data names it; with neither, no
        // link can be told another item's.
        RolesCase{
            "OwnIdFromTheData",
            "http://shop.test/detail.htm",
            {inLink(at(K::Address, "/a.jpg", 400, 400, ImageGroup::Main), "/item.htm?id=100001"),
             inLink(at(K::Address, "/b.jpg", 160, 160, ImageGroup::Other), "/item.htm?id=200002")},
            withId("100001"),
            {"http://shop.test/a.jpg Main", "http://shop.test/b.jpg OtherItems"}},
        RolesCase{
            "NoOwnIdNoLinkRule",
            "http://shop.test/detail.htm",
            {inLink(at(K::Address, "/b.jpg", 160, 160, ImageGroup::Other), "/item.htm?id=200002")},
            {},
            {"http://shop.test/b.jpg Other"}},
        // A srcset, also a data-srcset, is split into its candidates; variants of one picture
        // become the picture once.
        RolesCase{"SrcsetSplit",
                  Page,
                  {at(K::Srcset, "//cdn.test/d1.jpg_Q75.jpg 1x, //cdn.test/d1.jpg 2x", 750, 400,
                      ImageGroup::Description),
                   at(K::Srcset, "//cdn.test/d2.jpg 1x,//cdn.test/d3.jpg 2x", 750, 400,
                      ImageGroup::Description)},
                  {},
                  {"http://cdn.test/d1.jpg Description", "http://cdn.test/d2.jpg Description",
                   "http://cdn.test/d3.jpg Description"}},
        // image-set() as computed (url items) and as written (plain strings), and a ::before
        // icon shown small: furniture.
        RolesCase{
            "ImageSet",
            Page,
            {at(K::Css,
                R"(-webkit-image-set(url("http://cdn.test/b.jpg_395x100.jpg") 1x, url("http://cdn.test/b.jpg") 2x))",
                790, 200, ImageGroup::Other),
             at(K::Css,
                R"(width: 200px; background-image: image-set("//cdn.test/tag.png" 1x, 'tag@2x.png' type("image/png") 2x);)",
                200, 60, ImageGroup::Other),
             at(K::Css, R"(url("http://cdn.test/ruler.png"))", 16, 16, ImageGroup::Other)},
            {},
            {"http://cdn.test/b.jpg Other", "http://cdn.test/tag.png Other",
             "http://shop.test/tag@2x.png Other", "http://cdn.test/ruler.png Other furniture"}},
        // The gallery in the data's order, the pictures that only the data names among them; a
        // colour's picture that the gallery shows too is the colour's; the item's video and its
        // poster; the shop header's logo and banner are furniture; a blob: source is none; a
        // thumbnail that a resize query names is the picture itself.
        RolesCase{"Roles",
                  Page,
                  {inHeader(at(K::Address, "/logo.png", 80, 30, ImageGroup::Other)),
                   inHeader(at(K::Css, R"(url("/banner.jpg"))", 1200, 120, ImageGroup::Other)),
                   at(K::Address, "//cdn.test/m2.jpg_400x400.jpg", 400, 400, ImageGroup::Main),
                   at(K::Address, "//cdn.test/m1.jpg?x-oss-process=image/resize,w_60", 60, 60,
                      ImageGroup::Main),
                   at(K::Address, "//cdn.test/red.jpg_60x60.jpg", 60, 60, ImageGroup::Main),
                   at(K::Address, "blob:http://shop.test/1", 400, 225, ImageGroup::Video),
                   at(K::Address, "//cdn.test/v.mp4", 400, 225, ImageGroup::Video),
                   at(K::Address, "//cdn.test/poster.jpg", 400, 225, ImageGroup::Poster),
                   swatch(at(K::Css, R"(url("//cdn.test/red.jpg_30x30.jpg"))", 30, 30,
                             ImageGroup::Colour),
                          0, "Red"),
                   at(K::Address, "//cdn.test/chart.jpg", 700, 500, ImageGroup::Other)},
                  withGallery({"//cdn.test/m1.jpg", "//cdn.test/m2.jpg", "//cdn.test/m3.jpg",
                               "//cdn.test/red.jpg"}),
                  {"http://shop.test/logo.png Other furniture logo",
                   "http://shop.test/banner.jpg Other furniture logo",
                   "http://cdn.test/m1.jpg Main", "http://cdn.test/m2.jpg Main",
                   "http://cdn.test/m3.jpg Main", "http://cdn.test/red.jpg Colour colours=Red",
                   "http://cdn.test/v.mp4 Video", "http://cdn.test/poster.jpg Poster",
                   "http://cdn.test/chart.jpg Other"}},
        // Colour names: the data's where it names the picture, one per choice in its order;
        // else each swatch's, once per choice, an unnamed one as an empty name. A colour
        // picture that only the data names follows the shown ones.
        RolesCase{"ColourNames",
                  Page,
                  {swatch(at(K::Css, R"(url("//cdn.test/blue.jpg_30x30.jpg"))", 30, 30,
                             ImageGroup::Colour),
                          0, "Blue"),
                   swatch(at(K::Address, "//cdn.test/blue.jpg_Q75.jpg", 30, 30, ImageGroup::Colour),
                          0, "Blue"),
                   swatch(at(K::Css, R"(url("//cdn.test/blue.jpg_30x30.jpg"))", 30, 30,
                             ImageGroup::Colour),
                          1, "Navy"),
                   swatch(at(K::Css, R"(url("//cdn.test/green.jpg_30x30.jpg"))", 30, 30,
                             ImageGroup::Colour),
                          2, "Green"),
                   swatch(at(K::Css, R"(url("//cdn.test/grey.jpg_30x30.jpg"))", 30, 30,
                             ImageGroup::Colour),
                          3, ""),
                   at(K::Address, "//cdn.test/desc.jpg", 750, 400, ImageGroup::Description)},
                  withColours({{"Light green", "//cdn.test/green.jpg"},
                               {"Sea green", "//cdn.test/green.jpg"},
                               {"White", ""},
                               {QString::fromUtf8("黑色"), "//cdn.test/black.jpg"}}),
                  {"http://cdn.test/blue.jpg Colour colours=Blue|Navy",
                   "http://cdn.test/green.jpg Colour colours=Light green|Sea green",
                   "http://cdn.test/grey.jpg Colour colours=",
                   "http://cdn.test/black.jpg Colour colours=黑色",
                   "http://cdn.test/desc.jpg Description"}}),
    [](const ::testing::TestParamInfo<RolesCase>& info) { return std::string(info.param.name); });

// Where the page's data speaks it decides: its video and poster though the player showed a
// blob: and the gallery's video slide showed the poster; its colours with their names as the
// data writes them (two choices on one picture; those without a picture by name alone), so that
// the choice sheet's picture of the chosen colour, a gallery picture, is the gallery's; a spacer
// drawn wide and a QR code are furniture. Each role says whether the data gave it.
TEST(PageFindingsTest, TheDataDecidesWhereItSpeaks) {
    PageFindings findings;
    findings.address = QString::fromUtf8(Page);
    Found spacer = at(K::Address, "//cdn.test/dot.gif", 750, 30, ImageGroup::Description);
    spacer.naturalWidth = 1;
    spacer.naturalHeight = 1;
    Found qr = at(K::Address, "//cdn.test/qr.png", 160, 160, ImageGroup::Other);
    qr.notItems = true;
    Found sized = at(K::Address, "//cdn.test/d1.jpg", 750, 400, ImageGroup::Description);
    sized.naturalWidth = 750;
    sized.naturalHeight = 1200;
    findings.found = {at(K::Address, "//cdn.test/m2.jpg_400x400.jpg", 400, 400, ImageGroup::Main),
                      at(K::Address, "//cdn.test/cover.jpg", 400, 400, ImageGroup::Main),
                      at(K::Address, "blob:http://shop.test/9", 400, 400, ImageGroup::Video),
                      at(K::Address, "//cdn.test/m1.jpg_80x80.jpg", 80, 80, ImageGroup::Colour),
                      sized,
                      spacer,
                      qr};
    findings.item.gallery = {"//cdn.test/m1.jpg", "//cdn.test/m2.jpg"};
    findings.item.colours = {{QString::fromUtf8("燕麦色(常规款)"), "//cdn.test/oat.jpg"},
                             {QString::fromUtf8("燕麦色(加绒款)"), "//cdn.test/oat.jpg"},
                             {QString::fromUtf8("雾霾蓝【现货】"), "//cdn.test/blue.jpg"},
                             {QString::fromUtf8("米白"), ""},
                             {QString::fromUtf8("雾霾蓝【现货】"), ""}};
    findings.item.video = "//cdn.test/v.mp4?auth=1";
    findings.item.poster = "//cdn.test/cover.jpg_q90.jpg";
    const engine::RenderedItem item = renderedItemOf(findings, {});
    EXPECT_EQ(
        described(item.links),
        (std::vector<std::string>{
            "http://cdn.test/oat.jpg Colour colours=燕麦色(常规款)|燕麦色(加绒款)",
            "http://cdn.test/blue.jpg Colour colours=雾霾蓝【现货】", "http://cdn.test/m1.jpg Main",
            "http://cdn.test/m2.jpg Main", "http://cdn.test/cover.jpg Poster",
            "http://cdn.test/d1.jpg Description", "http://cdn.test/dot.gif Description furniture",
            "http://cdn.test/qr.png Other furniture", "http://cdn.test/v.mp4?auth=1 Video"}));
    std::vector<bool> fromData;
    for (const engine::RenderedLink& link : item.links) {
        fromData.push_back(link.roleFromData);
    }
    EXPECT_EQ(fromData,
              (std::vector<bool>{true, true, true, true, true, false, false, false, true}));
    // A choice without a picture is named for the record, unless a picture shows that colour.
    EXPECT_EQ(item.colourNamesWithoutPicture, std::vector<text::Text>{"\xc3\xd7\xb0\xd7"}); // 米白
}

// Frames of another origin: what one sent back stands at its place, in its group, and its
// requests are not needed; the requests of one that sent nothing stand for it. A request that
// nothing on the page shows (a beacon made by script, a preload) is no picture of the page.
TEST(PageFindingsTest, RequestsStandOnlyForAFrameThatSentNothing) {
    const std::vector<Found> found = {
        at(K::Address, "//cdn.test/m1.jpg_400x400.jpg_.webp", 400, 400, ImageGroup::Main),
        at(K::Frame, "//desc.test/desc.html", 790, 1500, ImageGroup::Description),
        at(K::Frame, "//ads.test/strip.html", 790, 200, ImageGroup::Other),
    };
    const QUrl shop(QStringLiteral("http://shop.test"));
    const QUrl desc(QStringLiteral("http://desc.test"));
    const QUrl ads(QStringLiteral("http://ads.test"));
    const std::vector<ImageRequest> requests = {
        {QUrl(QStringLiteral("http://cdn.test/m1.jpg_400x400.jpg_.webp")), shop},
        {QUrl(QStringLiteral("http://shop.test/v.gif?page=item&t=1")), shop},
        {QUrl(QStringLiteral("http://cdn.test/preloaded.jpg")), shop},
        {QUrl(QStringLiteral("http://cdn.test/d9.jpg")), desc},
        {QUrl(QStringLiteral("http://cdn.test/ad.jpg")), ads},
    };
    PageFindings findings;
    findings.address = QString::fromUtf8(Page);
    findings.found = found;
    findings.frames = {
        {QStringLiteral("http://desc.test/desc.html"),
         {at(K::Address, "spacer.gif", 1, 1, ImageGroup::Other, "http://desc.test/desc.html"),
          inHeader(at(K::Address, "//cdn.test/d1.jpg", 750, 400, ImageGroup::Other,
                      "http://desc.test/desc.html")),
          at(K::Address, "//cdn.test/r1.jpg", 160, 160, ImageGroup::OtherItems,
             "http://desc.test/desc.html")}},
        {QStringLiteral("http://ads.test/strip.html"), {}},
    };

    EXPECT_EQ(described(renderedItemOf(findings, requests).links),
              (std::vector<std::string>{
                  "http://cdn.test/m1.jpg Main",
                  "http://desc.test/spacer.gif Description furniture",
                  "http://cdn.test/d1.jpg Description",
                  "http://cdn.test/r1.jpg OtherItems",
                  "http://cdn.test/ad.jpg Other",
              }));
}

// Shown small in one place and large in another: not furniture, wherever it came first. Its
// own size only where the page loaded it under its own address.
TEST(PageFindingsTest, FurnitureOnlyWhereEveryShowingIsSmall) {
    PageFindings findings;
    findings.address = QString::fromUtf8(Page);
    Found loaded = at(K::Address, "/a.jpg", 300, 40, ImageGroup::Other);
    loaded.naturalWidth = 600;
    loaded.naturalHeight = 80;
    Found variant = at(K::Address, "/b.jpg_60x60.jpg", 60, 60, ImageGroup::Other);
    variant.naturalWidth = 60;
    variant.naturalHeight = 60;
    findings.found = {at(K::Address, "/a.jpg", 40, 40, ImageGroup::Other),
                      at(K::Address, "/a.jpg", 0, 0, ImageGroup::Other), loaded,
                      at(K::Address, "/b.jpg", 0, 0, ImageGroup::Other), variant};
    const auto links = renderedItemOf(findings, {}).links;
    EXPECT_EQ(described(links), (std::vector<std::string>{"http://shop.test/a.jpg Other",
                                                          "http://shop.test/b.jpg Other"}));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].width, 300);
    EXPECT_EQ(links[0].naturalWidth, 600);
    EXPECT_EQ(links[0].naturalHeight, 80);
    EXPECT_EQ(links[1].naturalWidth, 0);
}

TEST(PageFindingsTest, TellsALoginPage) {
    PageFindings findings;
    findings.address = QStringLiteral("http://shop.test/login.html?next=/item.html");
    EXPECT_TRUE(looksLikeLogin(findings, QStringLiteral("http://shop.test/item.html")));
    findings.address = QStringLiteral("http://shop.test/item.html");
    EXPECT_FALSE(looksLikeLogin(findings, QStringLiteral("http://shop.test/item.html")));
    findings.passwordField = true;
    EXPECT_TRUE(looksLikeLogin(findings, QStringLiteral("http://shop.test/item.html")));
}

// Where the page ended, and what it showed: the site's verification address only when the page
// went there, never a word of the item's own address; a password field makes it a login page.
TEST(PageFindingsTest, TellsAVerificationPage) {
    const QString item = QStringLiteral("http://shop.test/item/700204.html");
    struct Row {
        const char* address; // where the page ended
        bool shown;          // verification.js saw a slider or captcha box
        bool password;
        bool verification;
    } const rows[] = {
        {"http://shop.test/punish?x=5d1c", false, false, true},
        {"http://shop.test/_____tmd_____/punish?x5secdata=a", false, false, true},
        {"http://shop.test/security-check/slide.html", false, false, true},
        {"https://sec.shop.test/query.htm?smApp=item", false, false, true},
        {"http://shop.test/Captcha/index.html", false, false, true},
        {"http://shop.test/item/700204.html", true, false, true},
        {"http://shop.test/item/700204.html", false, false, false},
        {"http://shop.test/item/700205.html", false, false, false},
        {"http://secure.shop.test/item/700204.html", false, false, false},
        {"http://shop.test/login.html?next=/verify", false, true, false},
        {"http://shop.test/item/700204.html", true, true, false},
    };
    for (const Row& row : rows) {
        PageFindings findings;
        findings.address = QString::fromUtf8(row.address);
        findings.verificationShown = row.shown;
        findings.passwordField = row.password;
        EXPECT_EQ(looksLikeVerification(findings, item), row.verification) << row.address;
    }
    // An item whose own address names such a word is no verification page.
    PageFindings own;
    own.address = QStringLiteral("http://shop.test/verify-kit/700206.html");
    EXPECT_FALSE(looksLikeVerification(own, own.address));
}

// The data's title, else og:title, else the heading, else the document's title without the
// shop's name.
TEST(PageFindingsTest, ItemTitle) {
    struct Row {
        PageItem item;
        const char* title;
    } const rows[] = {
        {titled(" Dress  2024 ", "og", "h1", "d"), "Dress 2024"},
        {titled("", "Og dress", "h1", "d"), "Og dress"},
        {titled("", "", "\n Heading dress \n", "d"), "Heading dress"},
        {titled("", "", "", "Cotton T-shirt - Sample Shop"), "Cotton T-shirt"},
        {titled("", "", "", "Cotton T-shirt"), "Cotton T-shirt"},
        {titled("", "", "", "连衣裙-tmall.com天猫"), "连衣裙"},
        {titled("", "", "", "连衣裙-淘宝网"), "连衣裙"},
        {titled("", "", "", "A | B | Shop"), "A | B"},
        {titled("", "", "", ""), ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(itemTitleOf(row.item), QString::fromUtf8(row.title)) << row.title;
    }
}

TEST(PageFindingsTest, TheItemsIdAndTitle) {
    PageFindings findings;
    findings.address = QStringLiteral("http://shop.test/detail.htm");
    findings.item.id = QStringLiteral("600100200300");
    findings.item.title = QString::fromUtf8("连衣裙");
    engine::RenderedItem item = renderedItemOf(findings, {});
    EXPECT_EQ(item.id, "600100200300");
    EXPECT_EQ(item.title, "\xc1\xac\xd2\xc2\xc8\xb9"); // GB18030
    // The address's own id is the plan's to take.
    findings.address = QStringLiteral("http://shop.test/item.htm?id=600100200300");
    EXPECT_EQ(renderedItemOf(findings, {}).id, "");
}

TEST(PageFindingsTest, ReadsTheGatherScriptsJson) {
    const PageFindings findings = parseFindings(QString::fromUtf8(
        R"({"address":"http://s/i.html","password":true,"found":[)"
        R"({"k":"s","b":"http://s/","v":"a.jpg 2x","w":60,"h":50,"g":"colour","o":2,"n":"红"},)"
        R"({"k":"a","b":"http://s/","v":"l.png","g":"header","l":"http://s/","nw":80,"nh":30},)"
        R"({"k":"a","b":"http://s/","v":"r.jpg","g":"others"},)"
        R"({"k":"f","b":"http://s/","v":"http://d/","w":0,"h":0,"g":"description"}],)"
        R"("frames":[{"href":"http://d/x.html","found":[{"k":"a","b":"http://d/","v":"y.png"}]}],)"
        R"("item":{"id":"7","title":"T","og":"O","h1":"H","doc":"D","desc":"//d/x.html",)"
        R"("gallery":["a.jpg","b.jpg"],"colours":[{"n":"红","v":"c.jpg"},{"n":"白","v":""}]}})"));
    EXPECT_EQ(findings.address, QStringLiteral("http://s/i.html"));
    EXPECT_TRUE(findings.passwordField);
    ASSERT_EQ(findings.found.size(), 4u);
    EXPECT_EQ(findings.found[0].kind, Found::Kind::Srcset);
    EXPECT_EQ(findings.found[0].width, 60);
    EXPECT_EQ(findings.found[0].group, ImageGroup::Colour);
    EXPECT_EQ(findings.found[0].choice, 2);
    EXPECT_EQ(findings.found[0].choiceName, QString::fromUtf8("红"));
    EXPECT_EQ(findings.found[1].group, ImageGroup::Other);
    EXPECT_TRUE(findings.found[1].shopHeader);
    EXPECT_EQ(findings.found[1].choice, -1);
    EXPECT_EQ(findings.found[1].link, QStringLiteral("http://s/"));
    EXPECT_EQ(findings.found[1].naturalWidth, 80);
    EXPECT_EQ(findings.found[2].group, ImageGroup::OtherItems);
    EXPECT_EQ(findings.found[3].kind, Found::Kind::Frame);
    EXPECT_EQ(findings.found[3].group, ImageGroup::Description);
    ASSERT_EQ(findings.frames.size(), 1u);
    EXPECT_EQ(findings.frames[0].address, QStringLiteral("http://d/x.html"));
    ASSERT_EQ(findings.frames[0].found.size(), 1u);
    EXPECT_EQ(findings.frames[0].found[0].value, QStringLiteral("y.png"));
    EXPECT_EQ(findings.item.id, QStringLiteral("7"));
    EXPECT_EQ(findings.item.heading, QStringLiteral("H"));
    EXPECT_EQ(findings.item.documentTitle, QStringLiteral("D"));
    EXPECT_EQ(findings.item.description, QStringLiteral("//d/x.html"));
    EXPECT_EQ(findings.item.gallery, QStringList({"a.jpg", "b.jpg"}));
    ASSERT_EQ(findings.item.colours.size(), 2u);
    EXPECT_EQ(findings.item.colours[1].name, QString::fromUtf8("白"));
    EXPECT_TRUE(findings.item.colours[1].image.isEmpty());
    EXPECT_TRUE(parseFindings(QStringLiteral("not json")).found.empty());
}

} // namespace
} // namespace shibei::render
