#include "page_findings.h"

#include <gtest/gtest.h>

namespace shibei::render {
namespace {

using engine::ImageGroup;

Found at(Found::Kind kind, const char* value, int width, int height, ImageGroup group,
         const char* frame = "http://shop.test/item.html") {
    return {kind, QString::fromUtf8(frame), QString::fromUtf8(value), width, height, group};
}

std::vector<std::string> addresses(const std::vector<engine::RenderedLink>& links) {
    std::vector<std::string> result;
    for (const auto& link : links) {
        result.push_back(link.address + (link.furniture ? " furniture" : ""));
    }
    return result;
}

// One page's findings as the gather script gives them: thumbnails and their big view, a logo, a
// colour swatch, a cross-origin description frame that sent its own findings and whose other
// images only the requests show, and an image that only a request shows.
TEST(PageFindingsTest, BecomeFullSizeImagesInPageOrderOnceEach) {
    using K = Found::Kind;
    const std::vector<Found> found = {
        at(K::Address, "//cdn.test/logo.png", 80, 30, ImageGroup::Other),
        at(K::Address, "//cdn.test/m1.jpg_400x400.jpg_.webp", 400, 400, ImageGroup::Main),
        at(K::Address, "//cdn.test/m1.jpg_60x60q90.jpg_.webp", 60, 60, ImageGroup::Main),
        at(K::Srcset, "//cdn.test/m1.jpg_120x120.jpg 2x, //cdn.test/m2.jpg_120x120.jpg 3x", 60, 60,
           ImageGroup::Main),
        at(K::Css, R"(url("http://cdn.test/red.jpg_30x30.jpg"))", 30, 30, ImageGroup::Colour),
        at(K::Css, R"(url("http://cdn.test/icon.png"))", 16, 16, ImageGroup::Other),
        at(K::Frame, "//desc.test/desc.html", 790, 1500, ImageGroup::Description),
        at(K::Address, "big/banner.jpg", 20, 20, ImageGroup::Other),
        at(K::Address, "data:image/gif;base64,R0lGOD", 1, 1, ImageGroup::Other),
    };
    const QUrl shop(QStringLiteral("http://shop.test"));
    const QUrl desc(QStringLiteral("http://desc.test"));
    const std::vector<ImageRequest> requests = {
        {QUrl(QStringLiteral("http://cdn.test/logo.png")), shop},
        {QUrl(QStringLiteral("http://cdn.test/m1.jpg_60x60q90.jpg_.webp")), shop},
        {QUrl(QStringLiteral("http://cdn.test/d1.jpg_.webp")), desc},
        {QUrl(QStringLiteral("http://cdn.test/preloaded.jpg")), shop},
        {QUrl(QStringLiteral("http://cdn.test/d2.jpg")), desc},
        {QUrl(QStringLiteral("http://cdn.test/d1.jpg")), desc},
    };

    // What the description frame read inside itself: a spacer and an image it names only in an
    // attribute; the rest only its requests show.
    const std::vector<FrameFindings> frames = {
        {QStringLiteral("http://desc.test/desc.html"),
         {at(K::Address, "spacer.gif", 1, 1, ImageGroup::Other, "http://desc.test/desc.html"),
          at(K::Address, "//cdn.test/d3.jpg_Q75.jpg", 0, 0, ImageGroup::Other,
             "http://desc.test/desc.html")}}};

    const auto links = imagesOf(found, frames, requests);

    EXPECT_EQ(addresses(links), (std::vector<std::string>{
                                    "http://cdn.test/logo.png furniture",
                                    "http://cdn.test/m1.jpg",
                                    "http://cdn.test/m2.jpg",
                                    "http://cdn.test/red.jpg",
                                    "http://cdn.test/icon.png furniture",
                                    "http://desc.test/spacer.gif furniture",
                                    "http://cdn.test/d3.jpg",
                                    "http://cdn.test/d1.jpg",
                                    "http://cdn.test/d2.jpg",
                                    "http://shop.test/big/banner.jpg furniture",
                                    "http://cdn.test/preloaded.jpg",
                                }));
    ASSERT_EQ(links.size(), 11u);
    EXPECT_EQ(links[1].group, ImageGroup::Main);
    EXPECT_EQ(links[1].width, 400);
    EXPECT_EQ(links[3].group, ImageGroup::Colour);
    EXPECT_EQ(links[6].group, ImageGroup::Description);
    EXPECT_EQ(links[7].group, ImageGroup::Description);
    EXPECT_EQ(links[10].group, ImageGroup::Other);
}

// Shown small in one place and large in another: not furniture, wherever it came first.
TEST(PageFindingsTest, FurnitureOnlyWhereEveryShowingIsSmall) {
    using K = Found::Kind;
    const auto links = imagesOf({at(K::Address, "/a.jpg", 40, 40, ImageGroup::Other),
                                 at(K::Address, "/a.jpg", 0, 0, ImageGroup::Other),
                                 at(K::Address, "/a.jpg", 300, 40, ImageGroup::Other),
                                 at(K::Address, "/b.jpg", 0, 0, ImageGroup::Other)},
                                {}, {});
    EXPECT_EQ(addresses(links),
              (std::vector<std::string>{"http://shop.test/a.jpg", "http://shop.test/b.jpg"}));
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

TEST(PageFindingsTest, ReadsTheGatherScriptsJson) {
    const PageFindings findings = parseFindings(QStringLiteral(
        R"({"address":"http://s/i.html","password":true,"found":[)"
        R"({"k":"s","b":"http://s/","v":"a.jpg 2x","w":60,"h":50,"g":"colour"},)"
        R"({"k":"f","b":"http://s/","v":"http://d/","w":0,"h":0,"g":"description"}],)"
        R"("frames":[{"href":"http://d/x.html","found":[{"k":"a","b":"http://d/","v":"y.png"}]}]})"));
    EXPECT_EQ(findings.address, QStringLiteral("http://s/i.html"));
    EXPECT_TRUE(findings.passwordField);
    ASSERT_EQ(findings.found.size(), 2u);
    EXPECT_EQ(findings.found[0].kind, Found::Kind::Srcset);
    EXPECT_EQ(findings.found[0].width, 60);
    EXPECT_EQ(findings.found[0].group, ImageGroup::Colour);
    EXPECT_EQ(findings.found[1].kind, Found::Kind::Frame);
    EXPECT_EQ(findings.found[1].group, ImageGroup::Description);
    ASSERT_EQ(findings.frames.size(), 1u);
    EXPECT_EQ(findings.frames[0].address, QStringLiteral("http://d/x.html"));
    ASSERT_EQ(findings.frames[0].found.size(), 1u);
    EXPECT_EQ(findings.frames[0].found[0].value, QStringLiteral("y.png"));
    EXPECT_TRUE(parseFindings(QStringLiteral("not json")).found.empty());
}

} // namespace
} // namespace shibei::render
