/*
 * Tests saving a rendered item end to end against a loopback HTTP server and a temporary folder. A
 * fixture serves one JPEG and one PNG under fixed paths, builds links to them and points a
 * RecordingView at the temporary folder before each call to saveRenderedItem. A parameterized
 * suite checks that each way a page can end without a plan gives its ItemFailure and touches
 * nothing: no request, file, view call, starting callback or long-picture stacking. A second test
 * checks a picker's item: its saved tree, its item.json record and the headers on every request. A
 * table then checks how giveItemAddress picks the address and the id.
 */
#include "engine/item_saving.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "picture_bytes.h"
#include "recording_view.h"
#include "temp_dir.h"
#include "text/gb18030.h"

namespace shibei::engine {
namespace {

using testing::LoopbackServer;
using testing::RecordingView;
using testing::TempDir;
using Files = std::map<std::string, std::string>;

// Built once, when the program starts. Saved files are compared byte for byte with these strings,
// so a file must hold the served body unchanged. The JPEG is 400x300 and the PNG is 40x20,
// matching the sizes that link gives.
const std::string Jpeg = testing::jpegOf(400, 300);
const std::string Png = testing::pngOf(40, 20);

// Calls value() on the conversion, so every literal passed here must convert to GB18030.
text::Text gb(const std::string& utf8) {
    return text::utf8ToGb18030(utf8).value();
}

// Every address comes from server.url, so any fetch reaches the loopback server and shows up in
// server.requests(). Furniture gets the PNG's 40x20 as its shown size and anything else the JPEG's
// 400x300.
RenderedLink link(const LoopbackServer& server, const std::string& path, ImageGroup group,
                  bool furniture = false) {
    RenderedLink made;
    made.address = server.url(path);
    made.group = group;
    made.furniture = furniture;
    made.width = furniture ? 40 : 400;
    made.height = furniture ? 20 : 300;
    return made;
}

class ItemSavingTest : public ::testing::Test {
protected:
    // Every path is registered before start(). No test fetches captcha.jpg: the failure tests
    // expect no request at all.
    void SetUp() override {
        server.serve("/i/m1.jpg", Jpeg, "image/jpeg");
        server.serve("/i/m2.jpg", Jpeg, "image/jpeg");
        server.serve("/i/d1.jpg", Jpeg, "image/jpeg");
        server.serve("/i/logo.png", Png, "image/png");
        server.serve("/i/other.jpg", Jpeg, "image/jpeg");
        server.start();
        // Saving lands in the temporary folder, where folder.tree() reads the result back.
        view.folder = folder.str();
    }

    LoopbackServer server;
    TempDir folder;
    RecordingView view;
};

// One way a page can end. loaded, loginPage and cut are copied into the request as they stand; cut
// names what stopped the loading ("loading", "time", "scroll steps" or nothing). A nullopt chosen
// leaves the request without ticks.
struct FailureCase {
    const char* name;
    bool loaded;
    bool loginPage;
    const char* cut;
    std::optional<std::vector<bool>> chosen;
    ItemFailure failure;
    // The site's verification page, with a captcha picture that would pass for the item's.
    bool verification = false;
};

// gtest prints a case with this in failure messages, showing its name and not its raw fields.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

// Each failure case gets its own fresh server, folder and view from the fixture.
class ItemFailureTest : public ItemSavingTest, public ::testing::WithParamInterface<FailureCase> {};

// A page that shows only what the command line never saves (the shop's furniture, another
// item's picture) saves nothing, and the reason follows from how the page ended: nothing is
// fetched, no folder made and no job told.
TEST_P(ItemFailureTest, NothingPlannedSavesNothingAndSaysWhy) {
    const FailureCase& c = GetParam();
    ItemSaveRequest request;
    request.item.address = server.url("/item.htm?id=600100");
    request.item.title = gb("衬衫");
    // Only a furniture logo and another item's picture, neither of which is planned without ticks.
    // In NothingTicked both ticks are false, so the plan stays empty either way.
    request.item.links = {link(server, "/i/logo.png", ImageGroup::Other, true),
                          link(server, "/i/other.jpg", ImageGroup::OtherItems)};
    if (c.verification) {
        request.item.links.push_back(link(server, "/i/captcha.jpg", ImageGroup::Other));
    }
    request.verification = c.verification;
    request.loaded = c.loaded;
    request.loginPage = c.loginPage;
    request.cut = c.cut;
    request.chosen = c.chosen;
    // The long image is asked for, so a stacker call would show in stacked if the save got that
    // far.
    request.longImage = true;
    bool started = false;
    request.starting = [&] { started = true; };
    bool stacked = false;
    // The stacker only records that it ran; the empty LongPicture it returns is never expected to
    // be used.
    const ItemSaveResult result =
        saveRenderedItem(view, request, [&](const std::vector<text::Text>&, const text::Text&) {
            stacked = true;
            return LongPicture{};
        });

    EXPECT_EQ(result.failure, c.failure);
    EXPECT_FALSE(started);
    EXPECT_FALSE(stacked);
    EXPECT_FALSE(result.longPicture);
    EXPECT_TRUE(result.saved.files.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(folder.tree().empty());
    EXPECT_EQ(view.calls(), std::vector<std::string>{});
}

// How the failure is chosen: a page that did not load gives NotLoaded, unless cut is "time", which
// gives TimedOut. A loaded login page gives LoginPage. A loaded page with nothing planned gives
// NoImage, even when cut is "scroll steps". The verification flag gives Verification despite its
// unserved captcha link.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ItemFailureTest,
    ::testing::Values(
        FailureCase{"NotLoaded", false, false, "", std::nullopt, ItemFailure::NotLoaded},
        FailureCase{"StillLoading", false, false, "loading", std::nullopt, ItemFailure::NotLoaded},
        FailureCase{"OutOfTime", false, false, "time", std::nullopt, ItemFailure::TimedOut},
        // A login page that never finished loading is told as a page that did not load.
        FailureCase{"LoginNotLoaded", false, true, "", std::nullopt, ItemFailure::NotLoaded},
        FailureCase{"LoginPage", true, true, "", std::nullopt, ItemFailure::LoginPage},
        FailureCase{"NoImage", true, false, "", std::nullopt, ItemFailure::NoImage},
        FailureCase{"GrewTooLong", true, false, "scroll steps", std::nullopt, ItemFailure::NoImage},
        FailureCase{"NothingTicked", true, false, "", std::vector<bool>{false, false},
                    ItemFailure::NoImage},
        FailureCase{"Verification", true, false, "", std::nullopt, ItemFailure::Verification,
                    true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The picker's item: collected with no address of its own, it is given the page's and saved under
// "<id> <title>" like the command line's; the ticks decide (furniture and another item's picture
// ticked are saved, a gallery picture unticked is not), and every picture goes out with the
// browser's cookies, user agent and referer.
TEST_F(ItemSavingTest, PickerItemSavesTheTickedUnderItsIdAndTitle) {
    RenderedItem collected;
    collected.title = gb("春季 衬衫");
    collected.links = {link(server, "/i/m1.jpg", ImageGroup::Main),
                       link(server, "/i/m2.jpg", ImageGroup::Main),
                       link(server, "/i/d1.jpg", ImageGroup::Description),
                       link(server, "/i/logo.png", ImageGroup::Other, true),
                       link(server, "/i/other.jpg", ImageGroup::OtherItems)};
    // Nothing is shown, so the requested address is used, and the id 600100 is read from it.
    giveItemAddress(collected, "", server.url("/item.htm?id=600100"));

    ItemSaveRequest request;
    request.item = collected;
    // Only the second gallery picture, m2.jpg, is unticked, so four pictures are fetched.
    request.chosen = std::vector<bool>{true, false, true, true, true};
    // The user agent and the referer that every request below must carry.
    request.extras = {"Browser/1.0", server.url("/item.htm?id=600100")};
    net::Cookie login;
    // The domain matches the loopback host, so the cookie goes with each request.
    login.domain = "127.0.0.1";
    login.name = "picker_login";
    login.value = "yes";
    request.cookies = {login};
    // Starts at 1 so the check below fails if starting never runs. It must run before the first
    // fetch, seeing 0 requests.
    std::size_t requestsAtStart = 1;
    request.starting = [&] { requestsAtStart = server.requests().size(); };
    // An empty stacker: longImage is left unset here.
    const ItemSaveResult result = saveRenderedItem(view, request, {});

    EXPECT_EQ(result.failure, ItemFailure::None);
    EXPECT_EQ(requestsAtStart, 0u);
    const std::string top = "600100 春季 衬衫/";
    // item.json is taken out of the tree because its text carries the server's URLs. It is checked
    // by the substrings below instead.
    Files tree = folder.tree();
    const std::string record = tree[top + "item.json"];
    tree.erase(top + "item.json");
    // The ticked logo goes under 其他 with the .png of its bytes, and the other item's picture under
    // 其他商品. m2.jpg has no file.
    EXPECT_EQ(tree, (Files{{top + "主图/01.jpg", Jpeg},
                           {top + "详情/01.jpg", Jpeg},
                           {top + "其他/01.png", Png},
                           {top + "其他商品/01.jpg", Jpeg}}));
    EXPECT_EQ(result.saved.counts.saved, 4);
    // The record holds the page address, the id read from it, and m2.jpg as left out with the
    // reason "not chosen".
    for (const std::string& expected : std::vector<std::string>{
             "\"address\": \"" + server.url("/item.htm?id=600100") + "\"",
             std::string("\"id\": \"600100\""),
             "{\"source\": \"" + server.url("/i/m2.jpg") + "\", \"reason\": \"not chosen\"}",
         }) {
        EXPECT_NE(record.find(expected), std::string::npos) << expected << "\nin\n" << record;
    }
    // Exactly four fetches, none of them the unticked m2.jpg.
    ASSERT_EQ(server.requests().size(), 4u);
    for (const auto& asked : server.requests()) {
        EXPECT_NE(asked.target, "/i/m2.jpg");
        EXPECT_EQ(asked.headers.find("User-Agent")->second, "Browser/1.0") << asked.target;
        EXPECT_EQ(asked.headers.find("Referer")->second, server.url("/item.htm?id=600100"));
        const auto cookie = asked.headers.find("Cookie");
        ASSERT_NE(cookie, asked.headers.end()) << asked.target;
        EXPECT_EQ(cookie->second, "picker_login=yes");
    }
}

// The address an item is saved under: the page's as shown, else the one asked for; the id the
// page gave stands, else the address's.
TEST(ItemAddressTest, ShownAddressFirstAndThePagesOwnId) {
    // shown is the page's address as displayed, requested the one asked for, and pageId the id the
    // page gave. address and id are the expected results.
    struct Case {
        const char* shown;
        const char* requested;
        const char* pageId;
        const char* address;
        const char* id;
    };
    // The rows check, in order: shown wins over requested and its id is read from it; an empty
    // shown falls back to requested; the page's id stands when the address has none; and with
    // neither, the id stays empty.
    for (const Case& c : std::vector<Case>{
             {"http://127.0.0.1/item.htm?id=123456", "http://127.0.0.1/go?u=1", "",
              "http://127.0.0.1/item.htm?id=123456", "123456"},
             {"", "http://127.0.0.1/item.htm?id=123456", "", "http://127.0.0.1/item.htm?id=123456",
              "123456"},
             {"http://127.0.0.1/shop/page.htm", "", "778899", "http://127.0.0.1/shop/page.htm",
              "778899"},
             {"http://127.0.0.1/shop/page.htm", "", "", "http://127.0.0.1/shop/page.htm", ""},
         }) {
        RenderedItem item;
        item.id = c.pageId;
        giveItemAddress(item, c.shown, c.requested);
        EXPECT_EQ(item.address, c.address) << c.shown << " / " << c.requested;
        EXPECT_EQ(item.id, c.id) << c.shown << " / " << c.requested;
    }
}

} // namespace
} // namespace shibei::engine
