#include "engine/item_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "loopback_server.h"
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

const std::string Jpeg = "\xff\xd8\xff-JPEG";
const std::string Png("\x89PNG\r\n\x1a\n-PNG", 12);
const std::string Webp("RIFF\x08\0\0\0WEBPVP8 ", 16);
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

    RenderedItem item() const {
        RenderedItem made;
        made.address = server.url("/item.htm?id=555");
        made.title = gb("春季 衬衫");
        const auto add = [&](const std::string& path, ImageGroup group,
                             std::vector<text::Text> colours = {}) {
            RenderedLink link;
            link.address = server.url(path);
            link.group = group;
            link.width = 400;
            link.height = 300;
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

    const std::string top = "555 春季 衬衫/";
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
             "\"address\": \"" + server.url("/item.htm?id=555") + "\"",
             std::string("\"id\": \"555\""),
             std::string("\"title\": \"春季 衬衫\""),
             "{\"path\": \"颜色/01 红色、大红.png\", \"role\": \"colour\", \"colours\": [\"红色\", "
             "\"大红\"], \"source\": \"" +
                 server.url("/i/red.jpg") +
                 "\", \"bytes\": 12, \"width\": 400, \"height\": 300, "
                 "\"sha256\": \"" +
                 text::sha256Hex(Png) + "\"}",
             std::string("{\"path\": \"视频/主图视频.mp4\", \"role\": \"video\""),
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

INSTANTIATE_TEST_SUITE_P(Transfers, ItemJobTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

} // namespace
} // namespace shibei::engine
