/*
 * Tests pageJob against a loopback HTTP server and a RecordingView that keeps each call of the job
 * as one text line. Each test registers its pages on the server, sets the view's fields (folder,
 * address, harvest, format, transferCount, onRead), calls run and then compares four things: the
 * recorded lines, the progress values, the request targets the server answered and the files left
 * in the folder. Helpers build the expected lines for each link outcome so that a whole run can be
 * compared in order. addressAfter is also tested on its own from a table of text, marker and
 * result.
 */
#include "engine/page_job.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/link_saver.h"
#include "item_site.h"
#include "loopback_server.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using Calls = std::vector<std::string>;
using shibei::testing::ItemSite;
using shibei::testing::LoopbackServer;
using shibei::testing::RecordingView;
using shibei::testing::serveWithBase;
using shibei::testing::TempDir;

// Keeps the parts in the order given and adds an empty part as nothing, so an expected run reads
// top to bottom as the job makes its calls.
Calls join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The calls of one link that the format filter drops, that the saver counts as new, and that
// it finds already in the folder.
Calls dropped() {
    // The format is checked before the link is listed, so a link that the filter refuses leaves
    // only the formatText read.
    return {"formatText"};
}
Calls saved(const std::string& link) {
    // The folder is read after the listing and before the outcome, so the outcome comes last for
    // each link.
    return {"formatText", "listed " + link, "folderText", "ended " + link + " saved"};
}
Calls skipped(const std::string& link) {
    return {"formatText", "listed " + link, "folderText", "ended " + link + " already there"};
}
// The position is read before the progress is raised, and the stylesheet is reported only after
// that.
Calls stylesheet(const std::string& link, int position) {
    return {"progressPosition", "progress " + std::to_string(position), "stylesheet " + link};
}

// Lines that every harvesting run here begins with; harvestChecked is read right after progress 1.
const Calls Beginning = {"jobStarted Page", "progress 1", "harvestChecked"};
// The failed count is always 0, so this fits only runs where nothing fails; end(7, 2) gives
// "jobFinished 7 saved, 2 already there, 0 failed".
Calls end(int saved, int alreadyThere) {
    return {"progress 100", "jobFinished " + std::to_string(saved) + " saved, " +
                                std::to_string(alreadyThere) + " already there, 0 failed"};
}

// A call matches when it starts with the name and a space: "progress 40" gives "40" for
// "progress", while "progressPosition" does not match, because the space is part of the prefix.
std::vector<std::string> argumentsOf(const Calls& calls, const std::string& name) {
    std::vector<std::string> arguments;
    for (const std::string& call : calls) {
        if (call.rfind(name + " ", 0) == 0) {
            arguments.push_back(call.substr(name.size() + 1));
        }
    }
    return arguments;
}

// Members are built in the order listed, so the server and the folder exist before the view, and
// SetUp can point the view at the folder.
class PageJobTest : public ::testing::Test {
protected:
    // One request per connection: otherwise stopping the server waits out the keep-alive time
    // of the connection that this thread's fetches leave open.
    PageJobTest() { server.server().set_keep_alive_max_count(1); }
    void SetUp() override { view.folder = folder.str(); }

    // Starts the server (every page registered by now) and runs the job on this thread. The
    // server records a request only after it has answered it; stopping it waits for that.
    void run(const std::string& path) {
        server.start();
        view.address = server.url(path);
        pageJob(view);
        server.stop();
    }

    // The progress values in the order the job raised them.
    Calls progress() const { return argumentsOf(view.calls(), "progress"); }
    std::string img(const std::string& name) const { return server.url("/img/" + name); }
    // Each image is served at /img/<name> with the body that ItemSite gives for that name, so the
    // folder can be compared with imageBody.
    void serveImages(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            server.serve(std::string("/img/") + name, ItemSite::imageBody(name));
        }
    }

    LoopbackServer server;
    TempDir folder;
    RecordingView view;
};

TEST_F(PageJobTest, HarvestsEveryStageOfTheItemSite) {
    const ItemSite site(server);
    run("/item.htm");

    // The item page (prepared text) and the stylesheet stage (plain text) see the same nine
    // matches: http-equiv, two stylesheets, the description and script addresses, four images.
    const Calls expected = join({
        Beginning,
        {"addressText"},
        dropped(), // http-equiv="
        dropped(), // base.css
        dropped(), // item.css?v=2
        dropped(), // desc.htm
        dropped(), // config.js
        saved(img("main.jpg")),
        saved(img("bg.jpg")),
        dropped(), // logo.png
        saved(img("thumb.jpg")),
        {"progress 10"},
        saved(img("sku1.jpg")),
        dropped(), // sku2.gif
        {"progress 20"},
        saved(img("desc1.jpg")),
        skipped(img("main.jpg")),
        {"progress 40", "addressText"},
        stylesheet(server.url("/css/base.css"), 42),
        saved(img("sprite.jpg")),
        dropped(), // icon.png
        stylesheet(server.url("/css/item.css?v=2"), 45),
        skipped(img("bg.jpg")),
        saved(img("css2.jpg")),
        end(7, 2),
    });
    EXPECT_EQ(view.calls(), expected);
    // The folder must hold exactly the seven saved images, with nothing more and nothing partial.
    EXPECT_EQ(folder.contents(), site.savedFiles());
    // main.jpg and bg.jpg are listed twice and fetched once.
    EXPECT_EQ(server.targets(), site.requestTargets());
    // The listed order is the order of the page matches, so it is checked against the site's own
    // list.
    EXPECT_EQ(argumentsOf(view.calls(), "listed"), site.listedImages());
    EXPECT_EQ(argumentsOf(view.calls(), "stylesheet"), site.listedStylesheets());
}

TEST_F(PageJobTest, UncheckedHarvestReadsOnlyTheStylesheets) {
    const ItemSite site(server);
    // With harvest off, the item page is fetched only once, for the stylesheet stage.
    view.harvest = false;
    run("/item.htm");

    // The harvest steps 10 and 20 are gone; 42 and 45 come from the two stylesheets.
    EXPECT_EQ(progress(), (Calls{"1", "40", "42", "45", "100"}));
    EXPECT_EQ(server.targets(), (Calls{"/item.htm", "/css/base.css", "/img/sprite.jpg",
                                       "/css/item.css?v=2", "/img/bg.jpg", "/img/css2.jpg"}));
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{
                                     {"sprite.jpg", ItemSite::imageBody("sprite.jpg")},
                                     {"bg.jpg", ItemSite::imageBody("bg.jpg")},
                                     {"css2.jpg", ItemSite::imageBody("css2.jpg")},
                                 }));
    // The view is still asked for harvestChecked and addressText, each once.
    EXPECT_EQ(view.callsOf("harvestChecked").size(), 1u);
    EXPECT_EQ(view.callsOf("addressText").size(), 1u);
}

TEST_F(PageJobTest, PageWithoutMarkersSkipsScriptAndDescription) {
    serveWithBase(server, "/page.htm", R"(<img src="{base}/img/a.jpg">)");
    serveImages({"a.jpg"});
    run("/page.htm");

    // Without script or description markers the steps 10, 20 and 40 are still reported.
    EXPECT_EQ(progress(), (Calls{"1", "10", "20", "40", "100"}));
    // The page is fetched twice: once for the harvest and once more for the stylesheet stage.
    EXPECT_EQ(server.targets(), (Calls{"/page.htm", "/img/a.jpg", "/page.htm"}));
}

TEST_F(PageJobTest, ScriptAddressEndsAtAParenthesis) {
    // The address has no closing quote; it must stop before ")", or the request would be
    // "/config.js);".
    serveWithBase(server, "/page.htm",
                  "<script>g_config.dynamicScript(\"{base}/config.js);</script>");
    serveWithBase(server, "/config.js", R"(["{base}/img/sku.jpg"])");
    serveImages({"sku.jpg"});
    run("/page.htm");

    EXPECT_EQ(server.targets(), (Calls{"/page.htm", "/config.js", "/img/sku.jpg", "/page.htm"}));
}

// Each stylesheet raises the progress by its ordinal among all matches, and the raises add up:
// 40+3=43, +10=53, +70=123, +80=203, with 100 written at the end.
TEST_F(PageJobTest, StylesheetsRaiseTheBarByTheirOrdinalAmongAllPageMatches) {
    std::string page;
    for (int n = 1; n <= 100; ++n) {
        const std::string number = std::to_string(n);
        if (n == 3) {
            page += "<link href=\"{base}/s3.css?v=1\">"; // ".css" before a query counts
        } else if (n == 10 || n == 70 || n == 80) {
            page += "<link href=\"{base}/s" + number + ".css\">";
        } else if (n == 5) {
            // S5.CSS is still a match and keeps the count of ordinals, but it is no stylesheet.
            page += "<link href=\"{base}/S5.CSS\">"; // capitals do not
        } else {
            page += "<a href=\"{base}/p" + number + ".htm\">";
        }
        page += "\n";
    }
    serveWithBase(server, "/page.htm", page);
    for (const char* path : {"/s3.css", "/s10.css", "/s70.css", "/s80.css"}) {
        server.serve(path, "", "text/css");
    }
    view.harvest = false;
    run("/page.htm");

    EXPECT_EQ(progress(), (Calls{"1", "40", "43", "53", "123", "203", "100"}));
    EXPECT_EQ(view.callsOf("progressPosition").size(), 4u);
    // Each stylesheet address is followed by a blank line.
    EXPECT_EQ(view.stylesheetList(),
              server.url("/s3.css?v=1") + "\r\n\r\n" + server.url("/s10.css") + "\r\n\r\n" +
                  server.url("/s70.css") + "\r\n\r\n" + server.url("/s80.css") + "\r\n\r\n");
    EXPECT_EQ(server.targets(),
              (Calls{"/page.htm", "/s3.css?v=1", "/s10.css", "/s70.css", "/s80.css"}));
}

TEST_F(PageJobTest, FormatChangedBetweenTwoReadsAppliesFromTheNextLink) {
    serveWithBase(
        server, "/page.htm",
        R"(<img src="{base}/img/a.jpg"><img src="{base}/img/b.png"><img src="{base}/img/c.jpg">)");
    serveImages({"a.jpg", "b.png", "c.jpg"});
    // onRead runs on each read that the job makes; the first format read still sees the old
    // format, so a.jpg passes, b.png passes under ".png", and c.jpg is dropped.
    view.onRead = [this](const std::string& read) {
        if (read == "formatText") {
            view.format = ".png";
        }
    };
    run("/page.htm");

    // Image addresses are listed one per line, each ending in CRLF.
    EXPECT_EQ(view.imageList(), img("a.jpg") + "\r\n" + img("b.png") + "\r\n");
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{
                                     {"a.jpg", ItemSite::imageBody("a.jpg")},
                                     {"b.png", ItemSite::imageBody("b.png")},
                                 }));
}

TEST_F(PageJobTest, AddressChangedAfterTheFirstReadIsUsedByTheStylesheetStage) {
    serveWithBase(server, "/first.htm", R"(<img src="{base}/img/a.jpg">)");
    serveWithBase(server, "/second.htm", R"(<link href="{base}/s.css">)");
    server.serve("/s.css", "", "text/css");
    serveImages({"a.jpg"});
    // The first addressText read follows the first fetch, so only the stylesheet stage uses the
    // second page.
    view.onRead = [this](const std::string& read) {
        if (read == "addressText") {
            view.address = server.url("/second.htm");
        }
    };
    run("/first.htm");

    EXPECT_EQ(server.targets(), (Calls{"/first.htm", "/img/a.jpg", "/second.htm", "/s.css"}));
}

TEST_F(PageJobTest, StylesheetThatCannotBeFetchedIsStillListedAndCounted) {
    std::string deadBase;
    {
        LoopbackServer gone;
        gone.start();
        deadBase = gone.base();
    }
    serveWithBase(server, "/page.htm",
                  "<link href=\"" + deadBase + "/gone.css\"><link href=\"{base}/s.css\">");
    serveWithBase(server, "/s.css", ".a{background:url({base}/img/a.jpg)}", "text/css");
    serveImages({"a.jpg"});
    view.harvest = false;
    run("/page.htm");

    // gone.css is the first match and raises the progress to 41, and s.css is the second and
    // raises it to 43, even though gone.css was never fetched.
    EXPECT_EQ(progress(), (Calls{"1", "40", "41", "43", "100"}));
    EXPECT_EQ(view.stylesheetList(),
              deadBase + "/gone.css\r\n\r\n" + server.url("/s.css") + "\r\n\r\n");
    EXPECT_EQ(view.imageList(), img("a.jpg") + "\r\n");
}

// Every page text that is not a whole 2xx answer is reported once, by the one rule, and what
// it brought is still harvested: the 404 description's image and the 500 stylesheet's.
TEST_F(PageJobTest, PageTextsThatAreNotWhole2xxAnswersAreReportedAndHarvested) {
    // The same dead-server trick gives a script address that refuses the connection.
    std::string deadBase;
    {
        LoopbackServer gone;
        gone.start();
        deadBase = gone.base();
    }
    serveWithBase(server, "/page.htm",
                  "g_config.dynamicScript(\"" + deadBase +
                      "/config.js\")\"descUrl\":\"{base}/desc.htm\"<link href=\"{base}/s.css\">",
                  "text/html", 404);
    serveWithBase(server, "/desc.htm", R"(<img src="{base}/img/d.jpg">)", "text/html", 404);
    serveWithBase(server, "/s.css", ".a{background:url({base}/img/s.jpg)}", "text/css", 500);
    serveImages({"d.jpg", "s.jpg"});
    run("/page.htm");

    // The 404 page, the refused script, the 404 description and the 500 stylesheet are each
    // reported once, in the order the job reads them.
    EXPECT_EQ(view.callsOf("textFailed"),
              (Calls{"textFailed " + server.url("/page.htm") + ": HTTP 404",
                     "textFailed " + deadBase + "/config.js: connection refused",
                     "textFailed " + server.url("/desc.htm") + ": HTTP 404",
                     "textFailed " + server.url("/s.css") + ": HTTP 500"}));
    EXPECT_EQ(view.imageList(), img("d.jpg") + "\r\n" + img("s.jpg") + "\r\n");
    // failedTexts counts these reports and is separate from the failed image count.
    EXPECT_EQ(view.finishedCounts().failedTexts, 4);
}

TEST_F(PageJobTest, WholeAnswersReportNoPageText) {
    const ItemSite site(server);
    run("/item.htm");
    EXPECT_EQ(view.callsOf("textFailed"), Calls{});
    EXPECT_EQ(view.finishedCounts().failedTexts, 0);
}

// What a job that listed nothing knows of why: image links that the chosen format left out
// (page and stylesheet alike), and a login page instead of the item, by a password field or by
// a redirect to a login address; a page that only mentions a password is no login page.
struct NoImageCase {
    const char* name;
    const char* page;
    const char* redirectTo; // the item page answers with a redirect here, when set
    // Links that matched but that the format left out; pages, fonts and other links are not
    // counted.
    std::int32_t leftOutByFormat;
    bool loginPage;
};

class NoImageCauseTest : public PageJobTest, public ::testing::WithParamInterface<NoImageCase> {};

TEST_P(NoImageCauseTest, CountsTheFormatsLeftOutAndTellsALoginPage) {
    const NoImageCase& row = GetParam();
    // Under ".gif", a.jpg, b.png and the stylesheet's s.jpg are left out, which gives the 3 in the
    // first row; shop.htm and f.woff are not counted.
    view.format = ".gif";
    const std::string page = row.redirectTo != nullptr ? "/go.htm" : "/item.htm";
    if (row.redirectTo != nullptr) {
        // The handler holds row by reference; the parameter outlives the run, because run stops
        // the server before the test returns.
        server.server().Get("/go.htm", [&](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(row.redirectTo);
        });
    }
    // On a redirect the page is served at the login path, without the query that the redirect
    // adds.
    serveWithBase(server, row.redirectTo != nullptr ? "/member/login.jhtml" : "/item.htm", row.page,
                  "text/html");
    serveWithBase(server, "/s.css",
                  ".a{background:url({base}/img/s.jpg)}.b{background:url({base}/f.woff)}",
                  "text/css");
    run(page);
    // Nothing was saved or failed, so the causes are what the job reports instead.
    EXPECT_EQ(view.finishedCounts().saved + view.finishedCounts().failed, 0);
    EXPECT_EQ(view.finishedCounts().leftOutByFormat, row.leftOutByFormat);
    EXPECT_EQ(view.finishedCounts().loginPage, row.loginPage);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, NoImageCauseTest,
    ::testing::Values(
        NoImageCase{"FormatLeavesAllOut",
                    R"(<img src="{base}/img/a.jpg"><img src="{base}/img/b.png">)"
                    R"(<a href="{base}/shop.htm"></a><link href="{base}/s.css">)",
                    nullptr, 3, false},
        NoImageCase{"PasswordField", R"(<form><INPUT name=p Type = 'Password'></form>)", nullptr, 0,
                    true},
        NoImageCase{"UnquotedPasswordField", R"(<input class=x type=password>)", nullptr, 0, true},
        NoImageCase{"RedirectToALogin", "<p>welcome</p>", "/member/login.jhtml?from=item", 0, true},
        NoImageCase{"PasswordOnlyMentioned",
                    R"(<p>type="password" is not a field; <input type="text"> password</p>)",
                    nullptr, 0, false},
        NoImageCase{"NoLinkAtAll", "<p>nothing</p>", nullptr, 0, false}),
    [](const ::testing::TestParamInfo<NoImageCase>& info) { return info.param.name; });

// Pages after whose marker no address can be cut, and one whose address is empty: no request
// beyond the page's two fetches, no failed page text, and the job reaches its closing writes.
class OpenMarkerTest : public PageJobTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OpenMarkerTest, FetchesNothingAndReachesTheClosingWrites) {
    serveWithBase(server, "/page.htm", GetParam());
    serveWithBase(server, "/config.js", R"(["{base}/img/a.jpg"])");
    serveWithBase(server, "/desc.htm", R"(["{base}/img/a.jpg"])");
    run("/page.htm");

    // Only the page's two fetches happen; no address cut after a marker is requested.
    EXPECT_EQ(server.targets(), (Calls{"/page.htm", "/page.htm"}));
    EXPECT_EQ(progress(), (Calls{"1", "10", "20", "40", "100"}));
    EXPECT_EQ(view.callsOf("textFailed"), Calls{});
    const Calls calls = view.calls();
    const Calls closing = end(0, 0);
    ASSERT_GE(calls.size(), closing.size());
    // Only the last lines are compared, so whatever the job wrote before them does not matter
    // here.
    EXPECT_EQ(Calls(calls.end() - closing.size(), calls.end()), closing);
}

// Each case puts a marker where no usable address follows it: at the end of the text, directly
// before a repeated marker, in an unquoted form, or before an empty quoted address.
INSTANTIATE_TEST_SUITE_P(
    Pages, OpenMarkerTest,
    ::testing::Values("x g_config.dynamicScript(\"",
                      "x g_config.dynamicScript(\"g_config.dynamicScript(\"{base}/config.js\"",
                      "x descUrl=1", "x \"descUrl\":\"",
                      "x \"descUrl\":\"descUrl\":\"{base}/desc.htm\"",
                      "x \"descUrl\":\"\",\"{base}/desc.htm\""));

struct AddressCase {
    const char* text;
    const char* marker;
    std::optional<std::string> expected;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << "marker " << c.marker << " in " << c.text;
}

class AddressAfterTest : public ::testing::TestWithParam<AddressCase> {};

// A nullopt means that no address follows the marker, while an empty string means that a quote
// came first.
TEST_P(AddressAfterTest, CutsBetweenTheMarkerAndTheNextQuote) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(addressAfter(c.text, c.marker), c.expected) << c.text;
}

// The first case shows the usual cut: the text after the marker runs up to the next quote, so the
// ",\"k\":1" part is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressAfterTest,
    ::testing::Values(AddressCase{"a \"descUrl\":\"//d/x.htm\",\"k\":1", "descUrl\":\"",
                                  "//d/x.htm"},
                      AddressCase{"M<abc", "M<", "abc"},              // no quote: to the end
                      AddressCase{"M<ab M<cd\"", "M<", "ab "},        // up to the second marker
                      AddressCase{"M<\"abc\"", "M<", ""},             // a quote at once
                      AddressCase{"M<\"", "M<", ""},                  // nothing but the quote
                      AddressCase{"abc", "M<", std::nullopt},         // no marker
                      AddressCase{"", "M<", std::nullopt},            // no text
                      AddressCase{"abc M<", "M<", std::nullopt},      // marker at the end
                      AddressCase{"a M<M<b\"", "M<", std::nullopt})); // marker twice at once

} // namespace
} // namespace shibei::engine
