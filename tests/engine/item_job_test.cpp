#include "engine/item_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/files.h"
#include "engine/item_saving.h"
#include "loopback_server.h"
#include "net/cookies.h"
#include "picture_bytes.h"
#include "recording_view.h"
#include "temp_dir.h"
#include "text/gb18030.h"
#include "text/sha256.h"

namespace shibei::engine {
namespace {

using testing::LoopbackServer;
using testing::RecordingView;
using testing::TempDir;
using Files = std::map<std::string, std::string>;
using testing::jpegOf;
using testing::pngOf;
using testing::webpOf;

const std::string Jpeg = testing::jpegOf(640, 480);
const std::string Png = testing::pngOf(120, 90);
const std::string Webp = testing::webpOf(37, 23);
const std::string Mp4("\0\0\0\x18"
                      "ftypisom-MP4",
                      16);

text::Text gb(const std::string& utf8) {
    return text::utf8ToGb18030(utf8).value();
}

class ItemJobTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        server.serve("/i/m1.jpg", Jpeg, "image/jpeg");
        server.serve("/i/m2", Webp, "image/webp");    // no extension in its address
        server.serve("/i/red.jpg", Png, "image/png"); // a PNG under a .jpg address
        server.serve("/i/d1.jpg", Jpeg, "image/jpeg");
        server.serve("/i/v.mp4", Mp4, "video/mp4");
        server.serve("/i/gone.jpg", "<html>login</html>", "text/html");
        server.start();
        view.folder = folder.str();
        view.transferCount = GetParam();
    }

    // shown: the side that the page showed each picture at, which differs from run to run.
    RenderedItem item(int shown = 400) const {
        RenderedItem made;
        made.address = server.url("/item.htm?id=5550");
        made.title = gb("春季 衬衫");
        const auto add = [&](const std::string& path, ImageGroup group,
                             std::vector<text::Text> colours = {}) {
            RenderedLink link;
            link.address = server.url(path);
            link.group = group;
            link.width = shown;
            link.height = shown * 3 / 4;
            link.colours = std::move(colours);
            made.links.push_back(link);
        };
        add("/i/m1.jpg", ImageGroup::Main);
        add("/i/red.jpg", ImageGroup::Colour, {gb("红色"), gb("大红")});
        add("/i/m2", ImageGroup::Main);
        add("/i/d1.jpg", ImageGroup::Description);
        add("/i/gone.jpg", ImageGroup::Description);
        add("/i/v.mp4", ImageGroup::Video);
        add("/i/other.jpg", ImageGroup::OtherItems);
        return made;
    }

    LoopbackServer server;
    TempDir folder;
    RecordingView view;
};

// The roles tree, each file named by its role and number with the extension of its bytes, a
// failed picture leaving no file, and the record of all of it; the same job again fetches
// nothing new and changes nothing.
TEST_P(ItemJobTest, WritesTheItemByRoleAndASecondRunChangesNothing) {
    const RenderedItem rendered = item();
    const ItemPlan plan = planItem(rendered, {});
    const ItemSaved saved = itemJob(view, rendered, plan, {"Browser/1.0", server.url("/item")});

    const std::string top = "5550 春季 衬衫/";
    Files tree = folder.tree();
    const std::string record = tree[top + "item.json"];
    tree.erase(top + "item.json");
    EXPECT_EQ(tree, (Files{{top + "主图/01.jpg", Jpeg},
                           {top + "主图/02.webp", Webp},
                           {top + "颜色/01 红色、大红.png", Png},
                           {top + "详情/01.jpg", Jpeg},
                           {top + "视频/主图视频.mp4", Mp4}}));
    EXPECT_EQ(saved.counts.saved, 5);
    EXPECT_EQ(saved.counts.failed, 1);
    EXPECT_EQ(view.callsOf("jobFinished"),
              std::vector<std::string>{"jobFinished 5 saved, 0 already there, 1 failed"});

    for (const std::string& expected : std::vector<std::string>{
             "\"address\": \"" + server.url("/item.htm?id=5550") + "\"",
             std::string("\"id\": \"5550\""),
             std::string("\"title\": \"春季 衬衫\""),
             // A picture failed: a later run of the same items shows the item again.
             std::string("\"complete\": false"),
             "{\"path\": \"颜色/01 红色、大红.png\", \"role\": \"colour\", \"role_from\": "
             "\"page\", \"colours\": [\"红色\", "
             "\"大红\"], \"source\": \"" +
                 server.url("/i/red.jpg") + "\", \"bytes\": " + std::to_string(Png.size()) +
                 ", \"width\": 120, \"height\": 90, \"sha256\": \"" + text::sha256Hex(Png) + "\"}",
             // A video has no size of its own to tell.
             "{\"path\": \"视频/主图视频.mp4\", \"role\": \"video\", \"role_from\": \"page\", "
             "\"source\": \"" +
                 server.url("/i/v.mp4") + "\", \"bytes\": 16, \"sha256\": ",
             "{\"source\": \"" + server.url("/i/gone.jpg") +
                 "\", \"reason\": \"not an image (text/html)\"}",
             "\"left_out\": [\n    {\"source\": \"" + server.url("/i/other.jpg") +
                 "\", \"reason\": \"other item\"}\n  ]",
         }) {
        EXPECT_NE(record.find(expected), std::string::npos) << expected << "\nin\n" << record;
    }
    EXPECT_EQ(saved.files.size(), plan.files.size());
    // Every picture is asked for as the browser that showed the page asked.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.headers.find("User-Agent")->second, "Browser/1.0") << request.target;
        EXPECT_EQ(request.headers.find("Referer")->second, server.url("/item")) << request.target;
    }

    // Again: what stands is already there, found under the extension its bytes gave it; only the
    // failed picture is asked for again, and item.json keeps its time.
    const auto requestsBefore = server.requests().size();
    const auto written =
        std::filesystem::last_write_time(folder.path() / testing::pathOf(top + "item.json"));
    RecordingView again;
    again.folder = folder.str();
    again.transferCount = GetParam();
    itemJob(again, rendered, plan, {});
    EXPECT_EQ(again.callsOf("jobFinished"),
              std::vector<std::string>{"jobFinished 0 saved, 5 already there, 1 failed"});
    EXPECT_EQ(server.requests().size() - requestsBefore, 1u);
    EXPECT_EQ(folder.tree()[top + "item.json"], record);
    EXPECT_EQ(std::filesystem::last_write_time(folder.path() / testing::pathOf(top + "item.json")),
              written);
}

// The flat layout: names from the address, no item folder and no record.
TEST_P(ItemJobTest, FlatLayoutKeepsTheAddressNames) {
    ItemOptions options;
    options.layout = Layout::Flat;
    const RenderedItem rendered = item();
    itemJob(view, rendered, planItem(rendered, options), {});
    EXPECT_EQ(folder.tree(), (Files{{"m1.jpg", Jpeg},
                                    {"red.jpg", Png},
                                    {"m2.webp", Webp},
                                    {"d1.jpg", Jpeg},
                                    {"v.mp4", Mp4}}));
}

// Each file's own width and height go into the record, never the sides that a run of the page
// showed it at: a second run that finds every file there, the page showing them at other sizes
// this time, leaves the item folder byte for byte and time for time as it was, the long
// picture that the caller adds after the pictures included.
TEST_P(ItemJobTest, ASecondRunOfOtherShownSizesLeavesTheFolderAsItWas) {
    const std::string top = "5550 春季 衬衫/";
    const std::string longPicture = jpegOf(750, 2400);
    // Written once, as the long picture's maker never writes over an earlier one.
    const ExtraItemFiles addLongPicture = [&](const ItemSaved& saved) {
        const auto path = folder.path() / testing::pathOf(top + "详情/长图.jpg");
        if (!std::filesystem::exists(path)) {
            std::ofstream(path, std::ios::binary) << longPicture;
        }
        const auto entry = extraItemFileAt(saved, gb("详情/长图.jpg"), "long image");
        return entry ? std::vector<ExtraItemFile>{*entry} : std::vector<ExtraItemFile>{};
    };
    const auto run = [&](int shown) {
        RenderedItem rendered = item(shown);
        std::erase_if(rendered.links,
                      [](const RenderedLink& link) { return link.address.ends_with("/gone.jpg"); });
        RecordingView runView;
        runView.folder = folder.str();
        runView.transferCount = GetParam();
        itemJob(runView, rendered, planItem(rendered, {}), {}, addLongPicture);
        return runView.callsOf("jobFinished");
    };
    const auto times = [&] {
        std::map<std::string, std::filesystem::file_time_type> made;
        for (const auto& [path, bytes] : folder.tree()) {
            made[path] = std::filesystem::last_write_time(folder.path() / testing::pathOf(path));
        }
        return made;
    };

    EXPECT_EQ(run(400), std::vector<std::string>{"jobFinished 5 saved, 0 already there, 0 failed"});
    const Files tree = folder.tree();
    const auto written = times();
    const std::string& record = tree.at(top + "item.json");
    for (const std::string& expected : std::vector<std::string>{
             "{\"path\": \"主图/01.jpg\", \"role\": \"main\", \"role_from\": \"page\", \"source\": "
             "\"" +
                 server.url("/i/m1.jpg") + "\", \"bytes\": " + std::to_string(Jpeg.size()) +
                 ", \"width\": 640, \"height\": 480, ",
             "{\"path\": \"主图/02.webp\", \"role\": \"main\", \"role_from\": \"page\", "
             "\"source\": \"" +
                 server.url("/i/m2") + "\", \"bytes\": " + std::to_string(Webp.size()) +
                 ", \"width\": 37, \"height\": 23, ",
             "{\"path\": \"详情/长图.jpg\", \"role\": \"long image\", \"bytes\": " +
                 std::to_string(longPicture.size()) +
                 ", \"width\": 750, \"height\": 2400, \"sha256\": \"" +
                 text::sha256Hex(longPicture) + "\"}\n  ]",
         }) {
        EXPECT_NE(record.find(expected), std::string::npos) << expected << "\nin\n" << record;
    }

    EXPECT_EQ(run(180), std::vector<std::string>{"jobFinished 0 saved, 5 already there, 0 failed"});
    EXPECT_EQ(folder.tree(), tree);
    EXPECT_EQ(times(), written);
}

// One item, one folder: two items of one title and no id take a folder each, each record
// naming its own item, and a role folder made for a picture that failed is not left behind.
TEST_P(ItemJobTest, ItemsOfOneTitleWithoutIdKeepApart) {
    const auto titled = [&](const std::string& page, const std::string& picture) {
        RenderedItem made;
        made.address = server.url(page);
        made.title = gb("同款");
        for (const auto& [address, group] :
             {std::pair{picture, ImageGroup::Main},
              std::pair{std::string("/i/gone.jpg"), ImageGroup::Other}}) {
            RenderedLink link;
            link.address = server.url(address);
            link.group = group;
            link.width = link.height = 400;
            made.links.push_back(link);
        }
        return made;
    };
    const RenderedItem blue = titled("/goods?sku=blue", "/i/m1.jpg");
    const RenderedItem red = titled("/goods?sku=red", "/i/red.jpg");
    for (const RenderedItem* each : {&blue, &red}) {
        RecordingView runView;
        runView.folder = folder.str();
        runView.transferCount = GetParam();
        itemJob(runView, *each, planItem(*each, {}), {});
        EXPECT_EQ(runView.callsOf("jobFinished"),
                  std::vector<std::string>{"jobFinished 1 saved, 0 already there, 1 failed"});
    }
    const std::string blueTop = "同款 [" + addressCode(blue.address) + "]/";
    const std::string redTop = "同款 [" + addressCode(red.address) + "]/";
    Files tree = folder.tree();
    const std::string blueRecord = tree[blueTop + "item.json"];
    const std::string redRecord = tree[redTop + "item.json"];
    EXPECT_NE(blueRecord.find("\"address\": \"" + server.url("/goods?sku=blue") + "\""),
              std::string::npos);
    EXPECT_NE(redRecord.find("\"address\": \"" + server.url("/goods?sku=red") + "\""),
              std::string::npos);
    EXPECT_NE(redRecord.find(server.url("/i/red.jpg")), std::string::npos);
    tree.erase(blueTop + "item.json");
    tree.erase(redTop + "item.json");
    EXPECT_EQ(tree, (Files{{blueTop + "主图/01.jpg", Jpeg}, {redTop + "主图/01.png", Png}}));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / testing::pathOf(redTop + "其他")));
}

// A folder of the item's name is taken only when it is free or this item's: a record of another
// id, or an entry that is no folder, sends the item on to the next variant of the name.
TEST_P(ItemJobTest, AFolderOfAnotherItemIsNeverReused) {
    const std::string top = "5550 春季 衬衫";
    const std::string otherRecord = "{\n  \"address\": \"http://shop.test/item.htm?id=9999\",\n"
                                    "  \"id\": \"9999\",\n  \"title\": \"春季 衬衫\"\n}\n";
    // Another address of this very id (a tracking parameter more): still this item.
    const std::string ownRecord = "{\"address\": \"http://elsewhere.test/i?id=5550&spm=1\", "
                                  "\"id\": \"5550\"}";
    struct Case {
        Files before; // under the job's folder; "<dir>" makes a folder
        std::string takes;
    };
    const Case cases[] = {
        {{{top + "/item.json", otherRecord}}, top + " (2)"},
        {{{top + "/item.json", otherRecord}, {top + " (2)", "a file"}}, top + " (3)"},
        {{{top + "/item.json", ownRecord}}, top},
        {{{top + "/item.json", "not a record"}}, top + " (2)"},
        {{{top + "/主图/01.jpg", Jpeg}}, top}, // a run that died before its record
    };
    for (const Case& c : cases) {
        TempDir jobFolder;
        for (const auto& [path, body] : c.before) {
            std::filesystem::create_directories(
                (jobFolder.path() / testing::pathOf(path)).parent_path());
            jobFolder.writeFile(path, body);
        }
        RecordingView runView;
        runView.folder = jobFolder.str();
        runView.transferCount = GetParam();
        const RenderedItem rendered = item();
        const ItemSaved saved = itemJob(runView, rendered, planItem(rendered, {}), {});
        EXPECT_EQ(saved.folder, gb(jobFolder.str() + FolderSeparator + c.takes + FolderSeparator))
            << c.takes;
        const Files tree = jobFolder.tree();
        for (const auto& [path, body] : c.before) {
            if (path.rfind(c.takes + "/", 0) != 0) {
                EXPECT_EQ(tree.at(path), body) << path;
            }
        }
        EXPECT_EQ(tree.at(c.takes + "/主图/01.jpg"), Jpeg) << c.takes;
        EXPECT_NE(tree.at(c.takes + "/item.json").find("\"id\": \"5550\""), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, ItemJobTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

// An item folder saved into more than once: a picture is already there only in the file that
// item.json gives it, or in a file no record gives away that has its bytes; item.json names every
// file of the folder's pictures with the sha256 the file has.
class ItemFolderTest : public ::testing::TestWithParam<int> {
protected:
    static constexpr const char* Top = "600100200300 夏季 连衣裙/";

    void SetUp() override {
        for (const auto& [path, body] : pictures) {
            server.serve(path, body, path.ends_with(".png") ? "image/png" : "image/jpeg");
        }
        server.start();
        item.address = server.url("/item.htm?id=600100200300");
        item.title = gb("夏季 连衣裙");
        item.colourNamesWithoutPicture = {gb("米白")};
        // The size chart comes last on the page: the tag picture, which a smallest size leaves
        // out, stands between it and the banner.
        for (const auto& [path, group, width, height] :
             std::vector<std::tuple<std::string, ImageGroup, int, int>>{
                 {"/p/main1.jpg", ImageGroup::Main, 800, 800},
                 {"/p/desc1.jpg", ImageGroup::Description, 750, 1000},
                 {"/p/banner.jpg", ImageGroup::Other, 750, 200},
                 {"/p/tag.png", ImageGroup::Other, 60, 60},
                 {"/p/chart.jpg", ImageGroup::Other, 600, 800}}) {
            RenderedLink link;
            link.address = server.url(path);
            link.group = group;
            link.width = width;
            link.height = height;
            item.links.push_back(link);
        }
    }

    // One save as the picker makes it: the pictures under minSize unticked, the rest ticked.
    std::vector<std::string> save(int minSize, bool longImage = false) {
        return saveInto(folder, minSize, longImage);
    }
    std::vector<std::string> saveInto(const TempDir& into, int minSize, bool longImage) {
        ItemSaveRequest request;
        request.item = item;
        request.options.minSize = minSize;
        std::vector<bool> ticks;
        for (const RenderedLink& link : item.links) {
            ticks.push_back(link.width >= minSize && link.height >= minSize);
        }
        request.chosen = ticks;
        request.longImage = longImage;
        RecordingView runView;
        runView.folder = into.str();
        runView.transferCount = GetParam();
        // As the real one: never over an earlier long picture.
        const LongPictureWriter stack = [&](const std::vector<text::Text>&,
                                            const text::Text& description) {
            LongPicture made;
            const text::Text path = description + gb("长图.jpg");
            if (!std::filesystem::exists(testing::pathOf(utf8(path)))) {
                std::ofstream(testing::pathOf(utf8(path)), std::ios::binary) << longPicture;
                made.written = {path};
            }
            made.standing = {path};
            return made;
        };
        saveRenderedItem(runView, request, stack);
        return runView.callsOf("jobFinished");
    }

    static std::string utf8(const text::Text& gbText) {
        return text::gb18030ToUtf8(gbText).value();
    }

    // item.json's files by path with their sha256, after checking that each names a file that
    // has it and that every file of the item folder but item.json and `unlisted` is named once.
    static std::map<std::string, std::string>
    trueRecord(const Files& tree, const std::string& record,
               const std::set<std::string>& unlisted = {}) {
        static const std::regex Entry(R"re(\{"path": "([^"]+)".*"sha256": "([0-9a-f]{64})"\})re");
        std::map<std::string, std::string> listed;
        std::istringstream lines(record);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, Entry)) {
                EXPECT_TRUE(listed.emplace(match[1], match[2]).second) << "twice: " << match[1];
                const auto file = tree.find(Top + match[1].str());
                EXPECT_NE(file, tree.end()) << "listed, missing: " << match[1];
                if (file != tree.end()) {
                    EXPECT_EQ(text::sha256Hex(file->second), match[2].str()) << match[1];
                }
            }
        }
        for (const auto& [path, bytes] : tree) {
            const std::string relative = path.substr(std::string(Top).size());
            if (relative != "item.json" && unlisted.count(relative) == 0) {
                EXPECT_EQ(listed.count(relative), 1u) << "not listed: " << relative;
            }
        }
        return listed;
    }

    const std::map<std::string, std::string> pictures = {
        {"/p/main1.jpg", jpegOf(800, 800, "-main")},
        {"/p/desc1.jpg", jpegOf(750, 1000, "-d")},
        {"/p/banner.jpg", jpegOf(750, 200, "-banner")},
        {"/p/tag.png", pngOf(60, 60)},
        {"/p/chart.jpg", jpegOf(600, 800, "-chart")}};
    const std::string longPicture = jpegOf(750, 1000, "-long");
    LoopbackServer server;
    TempDir folder;
    RenderedItem item;
};

// The picker twice on one item, first with a smallest size that leaves the tag picture out, then
// with none, then with the smallest size again: the tag picture comes in under the next free
// number of 其他, nothing is saved twice, and item.json stays true to the folder throughout: the
// second run keeps the long picture that the first made, the third the tag picture it leaves out.
TEST_P(ItemFolderTest, ThePickerTwiceWithOtherSizesSavesEachPictureOnce) {
    const std::string top = Top;
    EXPECT_EQ(save(100, true),
              std::vector<std::string>{"jobFinished 4 saved, 0 already there, 0 failed"});
    EXPECT_EQ(save(0), std::vector<std::string>{"jobFinished 1 saved, 4 already there, 0 failed"});
    Files tree = folder.tree();
    const std::string record = tree.at(top + "item.json");
    trueRecord(tree, record);
    tree.erase(top + "item.json");
    EXPECT_NE(record.find("\"complete\": true"), std::string::npos) << record;
    EXPECT_EQ(tree, (Files{{top + "主图/01.jpg", pictures.at("/p/main1.jpg")},
                           {top + "详情/01.jpg", pictures.at("/p/desc1.jpg")},
                           {top + "详情/长图.jpg", longPicture},
                           {top + "其他/01.jpg", pictures.at("/p/banner.jpg")},
                           {top + "其他/02.jpg", pictures.at("/p/chart.jpg")},
                           {top + "其他/03.png", pictures.at("/p/tag.png")}}));
    for (const std::string& expected :
         {"{\"path\": \"其他/03.png\", \"role\": \"other\", \"role_from\": \"page\", "
          "\"source\": \"" +
              server.url("/p/tag.png") + "\"",
          "{\"path\": \"其他/02.jpg\", \"role\": \"other\", \"role_from\": \"page\", "
          "\"source\": \"" +
              server.url("/p/chart.jpg") + "\"",
          std::string("{\"path\": \"详情/长图.jpg\", \"role\": \"long image\""),
          std::string("\"colours_without_picture\": [\n    \"米白\"\n  ]"),
          std::string("\"left_out\": []")}) {
        EXPECT_NE(record.find(expected), std::string::npos) << expected << "\nin\n" << record;
    }

    EXPECT_EQ(save(100),
              std::vector<std::string>{"jobFinished 0 saved, 4 already there, 0 failed"});
    Files again = folder.tree();
    const std::string third = again.at(top + "item.json");
    EXPECT_EQ(trueRecord(again, third).count("其他/03.png"), 1u) << third;
    EXPECT_EQ(third.find("too small"), std::string::npos) << third;
    again.erase(top + "item.json");
    EXPECT_EQ(again, tree);
}

// What stands in 其他 before the item's three pictures of 其他 (banner, tag, size chart: 01, 02
// and 03 by the plan) are saved into it.
struct FolderCase {
    const char* name;
    std::map<std::string, const char*> before; // 其他's files: name -> the picture's address
    std::map<std::string, const char*>
        recorded; // item.json's files: name -> address; none: no item.json
    std::map<std::string, const char*> after;
    std::string counts;
};

TEST_P(ItemFolderTest, AFileIsAPicturesOnlyByTheRecordOrByItsBytes) {
    constexpr const char* Banner = "/p/banner.jpg";
    constexpr const char* Tag = "/p/tag.png";
    constexpr const char* Chart = "/p/chart.jpg";
    constexpr const char* Stranger = "stranger"; // no picture of the item
    const FolderCase cases[] = {
        // The record gives 02 to the size chart: the tag picture takes 03.
        {"RecordGivesTheNumberToAnother",
         {{"01.jpg", Banner}, {"02.jpg", Chart}},
         {{"01.jpg", Banner}, {"02.jpg", Chart}},
         {{"01.jpg", Banner}, {"02.jpg", Chart}, {"03.png", Tag}},
         "1 saved, 2 already there, 0 failed"},
        // No record (a run that ended before writing it): the bytes tell the banner and the size
        // chart, and the tag picture, which is neither file, takes the next number.
        {"NoRecordBytesAlike",
         {{"01.jpg", Banner}, {"02.jpg", Chart}},
         {},
         {{"01.jpg", Banner}, {"02.jpg", Chart}, {"03.png", Tag}},
         "1 saved, 2 already there, 0 failed"},
        // A file that is none of the item's pictures holds 02: it stays, unlisted, and the
        // pictures go round it.
        {"NoRecordAStrangerHoldsANumber",
         {{"02.jpg", Stranger}},
         {},
         {{"01.jpg", Banner}, {"02.jpg", Stranger}, {"03.png", Tag}, {"04.jpg", Chart}},
         "3 saved, 0 already there, 0 failed"},
        // The record gives 01 to the banner, but the file has become the size chart since: it is
        // the size chart's by its bytes, and the banner is saved anew.
        {"RecordedFileChanged",
         {{"01.jpg", Chart}},
         {{"01.jpg", Banner}},
         {{"01.jpg", Chart}, {"02.jpg", Banner}, {"03.png", Tag}},
         "2 saved, 1 already there, 0 failed"},
    };
    item.links.erase(item.links.begin(), item.links.begin() + 2);
    const std::string stranger = jpegOf(300, 300, "-stranger");
    const auto bytesOf = [&](const char* picture) {
        return picture == Stranger ? stranger : pictures.at(picture);
    };
    const std::string top = Top;
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir into;
        std::filesystem::create_directories(into.path() / testing::pathOf(top + "其他"));
        for (const auto& [name, picture] : c.before) {
            into.writeFile(top + "其他/" + name, bytesOf(picture));
        }
        if (!c.recorded.empty()) {
            std::string files;
            for (const auto& [name, picture] : c.recorded) {
                files += std::string(files.empty() ? "" : ",") + "{\"path\": \"其他/" + name +
                         "\", \"source\": \"" + server.url(picture) + "\", \"sha256\": \"" +
                         text::sha256Hex(bytesOf(picture)) + "\"}";
            }
            into.writeFile(top + "item.json", "{\"address\": \"" + item.address +
                                                  "\", \"id\": \"600100200300\", \"files\": [" +
                                                  files + "]}");
        }
        EXPECT_EQ(saveInto(into, 0, false), std::vector<std::string>{"jobFinished " + c.counts});
        const Files tree = into.tree();
        Files other;
        Files expected;
        std::set<std::string> strangers;
        for (const auto& [name, picture] : c.after) {
            expected[top + "其他/" + name] = bytesOf(picture);
            if (picture == Stranger) {
                strangers.insert("其他/" + name);
            }
        }
        for (const auto& [path, bytes] : tree) {
            if (path.starts_with(top + "其他/")) {
                other[path] = bytes;
            }
        }
        EXPECT_EQ(other, expected);
        trueRecord(tree, tree.at(top + "item.json"), strangers);
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, ItemFolderTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

// A picture host that gives the picture only to the browser that showed its page: with the
// page's address as referer and the host's own cookie. Anything else gets a stand-in, as hosts
// that refuse hotlinks answer: a 403, a 200 page that says so, a 200 body that is no picture.
class BrowserFetchTest : public ::testing::TestWithParam<int> {
protected:
    static constexpr const char* Page = "http://shop.test/item.htm?id=600100200300";

    void SetUp() override {
        cdn.server().Get(
            "/cdn/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
                const std::string name = request.matches[1];
                const bool asTheBrowser = request.get_header_value("Referer") == Page &&
                                          request.get_header_value("Cookie") == "cdn=yes";
                if (asTheBrowser) {
                    response.set_content(pictures.at(name), "image/jpeg");
                } else if (name == "a.jpg") {
                    response.status = 403;
                    response.set_content("Forbidden", "text/plain");
                } else if (name == "b.png") {
                    response.set_content("<html><body>请勿盗链</body></html>", "text/html");
                } else {
                    response.set_content("hotlink", "image/webp");
                }
            });
        cdn.start();
        view.folder = folder.str();
        view.transferCount = GetParam();
        item.address = Page;
        item.title = "cup";
        for (const auto& [name, body] : pictures) {
            RenderedLink link;
            link.address = cdn.url("/cdn/" + name);
            link.group = ImageGroup::Main;
            item.links.push_back(link);
        }
    }

    std::vector<std::string> save(const std::string& referer) {
        RecordingView runView;
        runView.folder = folder.str();
        runView.transferCount = GetParam();
        itemJob(runView, item, planItem(item, {}), {"Browser/1.0", referer});
        return runView.callsOf("jobFinished");
    }

    const std::map<std::string, std::string> pictures = {
        {"a.jpg", jpegOf(300, 200)}, {"b.png", pngOf(64, 64)}, {"c.webp", webpOf(50, 40)}};
    LoopbackServer cdn;
    TempDir folder;
    RecordingView view;
    RenderedItem item;
};

TEST_P(BrowserFetchTest, PicturesGoWithThePageAsRefererAndTheirOwnHostsCookies) {
    const std::vector<std::string> allFailed{"jobFinished 0 saved, 0 already there, 3 failed"};
    // Not yet logged in: the host's cookie is missing.
    EXPECT_EQ(save(Page), allFailed);
    net::Cookie own;
    own.domain = "127.0.0.1";
    own.name = "cdn";
    own.value = "yes";
    net::Cookie pages = own; // the page's host's: never sent to the picture host
    pages.domain = "shop.test";
    pages.includeSubdomains = true;
    pages.name = "page";
    net::Cookie classic = own; // the classic jobs' jar: never sent with the browser's fetches
    classic.name = "classic";
    ASSERT_EQ(net::addCookies({own, pages}, net::Jar::Browser), 2u);
    ASSERT_EQ(net::addCookies({classic}), 1u);
    // No referer, then another page's.
    EXPECT_EQ(save(""), allFailed);
    EXPECT_EQ(save("http://shop.test/item.htm?id=700100200300"), allFailed);
    EXPECT_TRUE(folder.tree().empty());

    // A browser sends no fragment in its referer.
    EXPECT_EQ(save(std::string(Page) + "#description"),
              std::vector<std::string>{"jobFinished 3 saved, 0 already there, 0 failed"});
    Files tree = folder.tree();
    EXPECT_EQ(tree.erase("600100200300 cup/item.json"), 1u);
    const std::string top = "600100200300 cup/主图/";
    EXPECT_EQ(tree, (Files{{top + "01.jpg", pictures.at("a.jpg")},
                           {top + "02.png", pictures.at("b.png")},
                           {top + "03.webp", pictures.at("c.webp")}}));
    const auto requests = cdn.requests();
    for (std::size_t i = requests.size() - 3; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].headers.find("Cookie")->second, "cdn=yes") << requests[i].target;
        EXPECT_EQ(requests[i].headers.find("User-Agent")->second, "Browser/1.0");
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, BrowserFetchTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

} // namespace
} // namespace shibei::engine
