#include "long_image.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/item_saving.h"
#include "loopback_server.h"
#include "recording_view.h"
#include "temp_dir.h"
#include "text/gb18030.h"
#include "text/sha256.h"

namespace shibei::render {
namespace {

// A description picture as the test writes it: a solid colour; transparent ones stand for the
// GIF and PNG spacers and cut-outs of real descriptions. Width 0: a file that holds no picture;
// width -1: a path where no file stands. A picture of at most MaxSpacerSide on a side is a
// spacer, which the long picture leaves out.
struct Picture {
    int width;
    int height;
    QColor colour;
};

struct LongCase {
    const char* name;
    std::vector<Picture> pictures;
    int width;
    std::vector<int> heights;
};

const QColor Red(220, 30, 30);
const QColor Green(30, 200, 60);
const QColor Blue(40, 60, 210);
const QColor Yellow(230, 210, 40);
const QColor Clear(0, 0, 0, 0);
const QColor White(255, 255, 255);

// JPEG keeps colours only roughly, and blurs them across the border of two pictures.
constexpr int ColourTolerance = 40;

std::string utf8(const text::Text& gb) {
    return text::gb18030ToUtf8(gb).value();
}

text::Text gb(const std::string& utf8Text) {
    return text::utf8ToGb18030(utf8Text).value();
}

::testing::AssertionResult near(QRgb actual, const QColor& expected) {
    const QColor seen(actual);
    if (std::abs(seen.red() - expected.red()) <= ColourTolerance &&
        std::abs(seen.green() - expected.green()) <= ColourTolerance &&
        std::abs(seen.blue() - expected.blue()) <= ColourTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "rgb(" << seen.red() << "," << seen.green() << "," << seen.blue()
           << ") instead of rgb(" << expected.red() << "," << expected.green() << ","
           << expected.blue() << ")";
}

QColor shown(const QColor& colour) {
    return colour.alpha() == 0 ? White : colour;
}

class DescriptionFolder {
public:
    DescriptionFolder() : m_folder(m_temp.path() / std::filesystem::path("123 标题/详情")) {
        std::filesystem::create_directories(m_folder);
    }

    // The pictures' whole paths, in the order given.
    std::vector<text::Text> write(const std::vector<Picture>& pictures) const {
        std::vector<text::Text> paths;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const Picture& picture = pictures[i];
            const std::filesystem::path path =
                m_folder / ("0" + std::to_string(i + 1) + (picture.width > 0 ? ".png" : ".jpg"));
            if (picture.width > 0) {
                QImage image(picture.width, picture.height, QImage::Format_ARGB32);
                image.fill(picture.colour);
                EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
            } else if (picture.width == 0) {
                std::ofstream(path, std::ios::binary) << "<html>not a picture</html>";
            }
            paths.push_back(gb(path.string()));
        }
        return paths;
    }

    text::Text folder() const { return gb(m_folder.string()); }
    std::filesystem::path path(const char* name) const {
        return m_folder / std::filesystem::path(name);
    }

private:
    testing::TempDir m_temp;
    std::filesystem::path m_folder;
};

// Cases print by name in the test's listing and its failures.
void PrintTo(const LongCase& c, std::ostream* out) {
    *out << c.name;
}

class LongImageTest : public ::testing::TestWithParam<LongCase> {};

// The pictures in page order, at the common width, cut into parts between pictures: each part's
// size, and the first, middle and last rows of every picture in it against its colour.
TEST_P(LongImageTest, StacksTheReadablePicturesAtTheCommonWidth) {
    const LongCase& c = GetParam();
    const DescriptionFolder folder;
    const LongImage result = writeLongImage(folder.write(c.pictures), folder.folder());

    ASSERT_EQ(result.error, "");
    EXPECT_FALSE(result.alreadyThere);
    EXPECT_EQ(result.width, c.width);
    EXPECT_EQ(result.heights, c.heights);
    ASSERT_EQ(result.written.size(), c.heights.size());

    std::vector<Picture> readable;
    for (const Picture& picture : c.pictures) {
        if (picture.width > MaxSpacerSide && picture.height > MaxSpacerSide) {
            readable.push_back(picture);
        }
    }
    std::size_t next = 0;
    for (std::size_t part = 0; part < result.written.size(); ++part) {
        const std::string name =
            c.heights.size() == 1 ? "长图.jpg" : "长图-" + std::to_string(part + 1) + ".jpg";
        EXPECT_EQ(result.written[part], folder.folder() + gb("/" + name));
        const QImage image(QString::fromStdString(utf8(result.written[part])));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(c.width, c.heights[part])) << name;

        int top = 0;
        while (top < image.height()) {
            ASSERT_LT(next, readable.size()) << name << " is taller than its pictures";
            const Picture& picture = readable[next++];
            const int height = picture.width == c.width
                                   ? picture.height
                                   : (picture.height * c.width + picture.width / 2) / picture.width;
            const QColor colour = shown(picture.colour);
            // The very first and last row of a part touch no other picture; inside, rows a few
            // pixels off the borders.
            const int first = top == 0 ? 0 : top + 3;
            const int last = top + height == image.height() ? top + height - 1 : top + height - 4;
            for (const int y : {first, top + height / 2, last}) {
                for (const int x : {0, c.width / 2, c.width - 1}) {
                    EXPECT_TRUE(near(image.pixel(x, y), colour))
                        << name << " picture " << next << " at " << x << "," << y;
                }
            }
            top += height;
        }
        EXPECT_EQ(top, image.height()) << name;
    }
    EXPECT_EQ(next, readable.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongImageTest,
    ::testing::Values(
        LongCase{"AllOfOneWidthNoneScaled",
                 {{120, 37, Red}, {120, 64, Green}, {120, 50, Clear}, {120, 41, Blue}},
                 120,
                 {192}},
        LongCase{
            "OthersScaledToTheCommonWidth",
            {{100, 40, Red}, {200, 96, Green}, {100, 48, Blue}, {50, 30, Yellow}, {100, 36, Red}},
            100,
            {40 + 48 + 48 + 60 + 36}},
        LongCase{"TiedWidthsTakeTheWidest",
                 {{64, 64, Red}, {128, 64, Green}, {128, 32, Blue}, {64, 32, Yellow}},
                 128,
                 {128 + 64 + 32 + 64}},
        // Spacers by their own size, however the page drew them; one pixel more is a picture.
        LongCase{"SpacersLeftOut",
                 {{1, 1, Clear},
                  {750, 40, Red},
                  {10, 300, Yellow},
                  {750, 60, Green},
                  {300, 10, Blue},
                  {11, 11, Blue},
                  {750, 2, Yellow}},
                 750,
                 {40 + 60 + 750}},
        LongCase{"UnreadablePicturesLeftOut",
                 {{0, 0, Red}, {80, 40, Green}, {-1, 0, Red}, {80, 48, Blue}, {0, 0, Red}},
                 80,
                 {88}},
        LongCase{"CutBetweenPicturesPastTheBound",
                 {{16, 12000, Red},
                  {16, 12000, Green},
                  {16, 12000, Blue},
                  {16, 5000, Yellow},
                  {16, 6000, Red},
                  {16, 8000, Green}},
                 16,
                 {24000, 23000, 8000}},
        LongCase{"ExactlyTheBoundStaysOnePart", {{16, 20000, Red}, {16, 10000, Blue}}, 16, {30000}},
        LongCase{"ATallerPictureIsAPartOfItsOwn",
                 {{16, 100, Red}, {16, 31000, Green}, {16, 200, Blue}},
                 16,
                 {100, 31000, 200}}),
    [](const ::testing::TestParamInfo<LongCase>& info) { return info.param.name; });

TEST(LongImageWriteTest, NoPartIsOverwritten) {
    const DescriptionFolder folder;
    const std::vector<text::Text> one = folder.write({{60, 40, Red}, {60, 40, Blue}});
    const LongImage first = writeLongImage(one, folder.folder());
    ASSERT_EQ(first.written.size(), 1u);
    EXPECT_EQ(first.standing, first.written);
    const std::filesystem::path whole = folder.path("长图.jpg");
    const auto written = std::filesystem::last_write_time(whole);
    const auto size = std::filesystem::file_size(whole);

    // Again: the earlier picture stays as it was.
    const LongImage again = writeLongImage(one, folder.folder());
    EXPECT_TRUE(again.alreadyThere);
    EXPECT_TRUE(again.written.empty());
    EXPECT_EQ(again.standing, first.written);
    EXPECT_EQ(std::filesystem::last_write_time(whole), written);
    EXPECT_EQ(std::filesystem::file_size(whole), size);

    // An earlier run that was cut into parts counts too, whatever this one would write.
    std::filesystem::rename(whole, folder.path("长图-1.jpg"));
    const LongImage besideParts = writeLongImage(one, folder.folder());
    EXPECT_TRUE(besideParts.alreadyThere);
    EXPECT_FALSE(std::filesystem::exists(whole));
    std::ofstream(folder.path("长图-2.jpg")) << "second part";
    EXPECT_EQ(writeLongImage(one, folder.folder()).standing,
              (std::vector<text::Text>{folder.folder() + gb("/长图-1.jpg"),
                                       folder.folder() + gb("/长图-2.jpg")}));

    // And a part's name that this run would take.
    const DescriptionFolder tall;
    const std::vector<text::Text> parts =
        tall.write({{16, 20000, Red}, {16, 20000, Green}, {16, 20000, Blue}});
    std::ofstream(tall.path("长图-3.jpg")) << "mine";
    const LongImage cut = writeLongImage(parts, tall.folder());
    EXPECT_TRUE(cut.alreadyThere);
    // A stray part is no long picture of an earlier run's.
    EXPECT_TRUE(cut.standing.empty());
    EXPECT_FALSE(std::filesystem::exists(tall.path("长图-1.jpg")));
    EXPECT_FALSE(std::filesystem::exists(tall.path("长图-2.jpg")));
    std::ifstream mine(tall.path("长图-3.jpg"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
}

TEST(LongImageWriteTest, NoReadablePictureWritesNothing) {
    const DescriptionFolder folder;
    const LongImage result =
        writeLongImage(folder.write({{0, 0, Red}, {-1, 0, Red}}), folder.folder());
    EXPECT_NE(result.error, "");
    EXPECT_TRUE(result.written.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path("长图.jpg")));

    const LongImage none = writeLongImage({}, folder.folder());
    EXPECT_NE(none.error, "");
}

std::string pngOf(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    image.fill(picture.colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes.toStdString();
}

// The item saving with the window's writer: the description as the job left it (a spacer of
// the page's among it) stacked beside it, the gallery not, and listed in item.json; a second
// run leaves the picture and the record as they stand.
TEST(LongImageWriteTest, ItemSavingStacksTheSavedDescription) {
    testing::LoopbackServer server;
    const std::vector<std::pair<std::string, Picture>> served = {{"/i/main.png", {200, 100, Red}},
                                                                 {"/i/d1.png", {300, 120, Green}},
                                                                 {"/i/spacer.png", {1, 1, Clear}},
                                                                 {"/i/d2.png", {300, 80, Blue}}};
    for (const auto& [path, picture] : served) {
        server.serve(path, pngOf(picture), "image/png");
    }
    server.start();
    engine::ItemSaveRequest request;
    request.item.address = server.url("/item.htm?id=700100");
    request.item.title = gb("长图 测试");
    for (const auto& [path, picture] : served) {
        engine::RenderedLink link;
        link.address = server.url(path);
        link.group =
            path == "/i/main.png" ? engine::ImageGroup::Main : engine::ImageGroup::Description;
        link.width = 750;
        link.height = picture.height;
        request.item.links.push_back(link);
    }
    request.longImage = true;
    const testing::TempDir folder;
    testing::RecordingView view;
    view.folder = folder.str();

    const engine::ItemSaveResult result = engine::saveRenderedItem(view, request, writeLongImage);
    ASSERT_EQ(result.failure, engine::ItemFailure::None);
    EXPECT_EQ(result.saved.counts.saved, 4);
    ASSERT_TRUE(result.longPicture);
    EXPECT_EQ(result.longPicture->error, "");
    const std::filesystem::path longPath =
        folder.path() / std::filesystem::path("700100 长图 测试/详情/长图.jpg");
    EXPECT_EQ(result.longPicture->written, std::vector<text::Text>{gb(longPath.string())});
    const QImage stacked(QString::fromStdString(longPath.string()));
    EXPECT_EQ(stacked.size(), QSize(300, 200));
    EXPECT_TRUE(near(stacked.pixel(150, 60), Green));
    EXPECT_TRUE(near(stacked.pixel(150, 160), Blue));
    // item.json lists it after the pictures, by its own bytes.
    const std::string recordName = "700100 长图 测试/item.json";
    const std::string record = folder.tree()[recordName];
    const std::string bytes = folder.tree()["700100 长图 测试/详情/长图.jpg"];
    const std::string entry =
        "{\"path\": \"详情/长图.jpg\", \"role\": \"long image\", \"bytes\": " +
        std::to_string(bytes.size()) + ", \"width\": 300, \"height\": 200, \"sha256\": \"" +
        text::sha256Hex(bytes) + "\"}\n  ]";
    EXPECT_NE(record.find(entry), std::string::npos) << entry << "\nin\n" << record;

    const auto written = std::filesystem::last_write_time(longPath);
    testing::RecordingView again;
    again.folder = folder.str();
    const engine::ItemSaveResult second = engine::saveRenderedItem(again, request, writeLongImage);
    EXPECT_EQ(second.saved.counts.alreadyThere, 4);
    ASSERT_TRUE(second.longPicture);
    EXPECT_TRUE(second.longPicture->alreadyThere);
    EXPECT_EQ(std::filesystem::last_write_time(longPath), written);
    EXPECT_EQ(folder.tree()[recordName], record);
}

} // namespace
} // namespace shibei::render
