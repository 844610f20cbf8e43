/*
 * Runs the built command-line program as a child process against a local HTTP server and a
 * temporary folder, then checks what it prints, how it exits and which files it leaves. Each test
 * registers answers, starts the server and runs the program once or per case. It then compares
 * stdout, where each saved or attempted image address is one line, and stderr, which holds failure
 * and note lines and a closing summary unless --quiet is given. Exit codes are 0 for success, 1
 * for a failure and 2 for a usage error. AddressListTest shares one server and one list file among
 * the address-list tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "item_site.h"
#include "loopback_server.h"
#include "process.h"
#include "temp_dir.h"

namespace shibei::cli {
namespace {

using testing::LoopbackServer;
using testing::runProcess;
using testing::TempDir;

// Small image bodies. Every saved file is compared byte for byte with the one served.
const std::string Png("\x89PNG\r\n\x1a\n-BYTES", 14);
const std::string Gif = "GIF89a-BYTES";
const std::string Jpeg = "\xff\xd8\xff-BYTES";

TEST(CliTest, SavesOneImageAndPrintsItsAddress) {
    LoopbackServer server;
    server.serve("/img/a.png", Png);
    server.start();
    TempDir folder;

    const auto result =
        runProcess(SHIBEI_CLI_PATH, {"--dir", folder.str(), server.url("/img/a.png")});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, server.url("/img/a.png") + "\n");
    // The saved file takes its name from the last segment of the address.
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{{"a.png", Png}}));
    EXPECT_EQ(result.err, "1 saved, 0 already there, 0 failed, 0 stylesheets read\n");
}

// ItemSite registers an item page and everything it links on the same server. The run must print
// the listed images in order, name every stylesheet on stderr, save exactly the expected files and
// make no request beyond the expected ones.
TEST(CliTest, HarvestsAnItemPage) {
    LoopbackServer server;
    testing::ItemSite site(server);
    server.start();
    TempDir folder;

    const auto result = runProcess(SHIBEI_CLI_PATH, {"--dir", folder.str(), site.pageUrl()});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string expectedOut;
    for (const auto& link : site.listedImages()) {
        expectedOut += link + "\n";
    }
    EXPECT_EQ(result.out, expectedOut);
    for (const auto& stylesheet : site.listedStylesheets()) {
        EXPECT_NE(result.err.find("stylesheet: " + stylesheet + "\n"), std::string::npos)
            << result.err;
    }
    EXPECT_EQ(folder.contents(), site.savedFiles());
    EXPECT_EQ(server.targets(), site.requestTargets());
}

TEST(CliTest, DefaultsToTheCurrentDirectory) {
    LoopbackServer server;
    server.serve("/b.gif", Gif);
    server.start();
    TempDir folder;
    // No --dir is given; the temporary folder is passed as the run's working directory, and the
    // image must land there.
    const auto result =
        runProcess(SHIBEI_CLI_PATH, {"--quiet", server.url("/b.gif")}, folder.str());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // --quiet drops the summary line, so a run without failures writes nothing to stderr.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder.contents().at("b.gif"), Gif);
}

#ifdef SHIBEI_CLI_RENDER
// Only a build with --render adds the hint to the "no image found" note, so the expected text
// follows the build.
constexpr bool RenderBuilt = true;
const std::string RenderHint = " (a page that shows its images only to a browser needs --render)";
#else
constexpr bool RenderBuilt = false;
const std::string RenderHint;
#endif

// What each kind of run prints on stderr and how it exits: 0 when every image was saved or was
// there already, 1 when one failed or an address given brought no answer at all.
TEST(CliTest, OutcomesDecideTheLinesAndTheExitStatus) {
    // A server started and then destroyed in this inner scope leaves an address with nothing
    // listening, which the program reports as a refused connection.
    std::string deadBase;
    {
        LoopbackServer gone;
        gone.start();
        deadBase = gone.base();
    }
    LoopbackServer server;
    // Each connection serves a single request and then closes.
    server.server().set_keep_alive_max_count(1);
    server.serve("/a.jpg", Jpeg);
    server.serve("/there.jpg", Jpeg);
    // Served as HTML under an image name, so the fetch fails as "not an image". Every case checks
    // that no login.jpg was written.
    server.serve("/login.jpg", "<html>login</html>", "text/html");
    server.serve("/missing.htm", "<p>gone</p>", "text/html", 404);
    server.serve("/empty.htm", "<p>nothing</p>", "text/html");
    // The description page answers 404 and still names the image it shows.
    testing::serveWithBase(server, "/described.htm", "\"descUrl\":\"{base}/desc.htm\"");
    testing::serveWithBase(server, "/desc.htm", "<img src=\"{base}/a.jpg\">", "text/html", 404);
    testing::serveWithBase(server, "/cut.htm",
                           "g_config.dynamicScript(\"{base}/cut.js\")<img src=\"{base}/a.jpg\">");
    // Promises 1000 bytes but sends two. The provider's next call, at offset 2, returns false,
    // which ends the answer short; the program reports this as "cut off".
    server.server().Get("/cut.js", [](const httplib::Request&, httplib::Response& response) {
        // Promises more than it sends: the answer breaks off.
        response.set_header("Content-Length", "1000");
        response.set_content_provider(1000, "text/javascript",
                                      [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset > 0) {
                                              return false;
                                          }
                                          sink.write("[\"", 2);
                                          return true;
                                      });
    });
    server.start();
    const std::string a = server.url("/a.jpg");
    const std::string login = server.url("/login.jpg");
    const std::string lost = server.url("/lost.jpg");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        // Compared whole, so any extra or missing line fails the case.
        std::string err; // all of stderr
    } cases[] = {
        {{a, server.url("/there.jpg")},
         0,
         "1 saved, 1 already there, 0 failed, 0 stylesheets read\n"},
        // A page text that is not a whole 2xx answer failed, whichever text it is; what came of
        // it is harvested all the same. A page that answered with no image link is noted.
        {{server.url("/missing.htm")},
         1,
         "failed: " + server.url("/missing.htm") + ": HTTP 404 (item page)\n" +
             "0 saved, 0 already there, 0 failed, 0 stylesheets read\n"},
        {{"--quiet", server.url("/missing.htm")},
         1,
         "failed: " + server.url("/missing.htm") + ": HTTP 404 (item page)\n"},
        {{server.url("/described.htm")},
         1,
         "failed: " + server.url("/desc.htm") + ": HTTP 404 (description page)\n" +
             "1 saved, 0 already there, 0 failed, 0 stylesheets read\n"},
        {{server.url("/cut.htm")},
         1,
         "failed: " + server.url("/cut.js") + ": cut off (configuration script)\n" +
             "1 saved, 0 already there, 0 failed, 0 stylesheets read\n"},
        {{server.url("/empty.htm")},
         0,
         "note: " + server.url("/empty.htm") + ": no image found" + RenderHint + "\n" +
             "0 saved, 0 already there, 0 failed, 0 stylesheets read\n"},
        {{login, a},
         1,
         "failed: " + login + ": not an image (text/html)\n" +
             "1 saved, 0 already there, 1 failed, 0 stylesheets read\n"},
        {{"--tries", "1", lost},
         1,
         "failed: " + lost +
             ": HTTP 404\n0 saved, 0 already there, 1 failed, 0 stylesheets read\n"},
        {{"--quiet", "--tries=1", lost}, 1, "failed: " + lost + ": HTTP 404\n"},
        // The item page that brought no answer is told once, though the job asks twice.
        {{deadBase + "/item.htm"},
         1,
         "failed: " + deadBase +
             "/item.htm: connection refused (item page)\n0 saved, 0 already there, 0 failed, 0 "
             "stylesheets read\n"},
    };
    for (const auto& c : cases) {
        TempDir folder;
        // Each case gets a fresh folder that already holds there.jpg. This makes /there.jpg count
        // as "already there" in the first case.
        folder.writeFile("there.jpg", "OLD");
        std::vector<std::string> arguments = {"--dir", folder.str()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = runProcess(SHIBEI_CLI_PATH, arguments);
        // The last argument identifies the case in failure output.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back();
        EXPECT_EQ(result.err, c.err) << c.arguments.back();
        EXPECT_EQ(folder.contents().count("login.jpg"), 0u);
    }
}

// A link or an address is one line, and no byte of it reaches the terminal as a control.
TEST(CliTest, PrintedLinksAreOneLineOfPlainText) {
    // Links carrying an escape sequence, a line break followed by forged stderr text, and a C1
    // control byte. The page is not served with any of the image addresses, so each one fails.
    LoopbackServer server;
    testing::serveWithBase(server, "/item.htm",
                           "<img src=\"{base}/a\x1b]0;title\x07.jpg\">"
                           "<img src=\"{base}/b\nstylesheet: forged.jpg\">"
                           // No GB18030 (0xFF), so read as UTF-8, where U+009B opens a sequence.
                           "<img src=\"{base}/c\xc2\x9b"
                           "31m\xffx.jpg\">");
    server.start();
    TempDir folder;
    // The last address carries CR LF. --tries 1 lets the failing fetches fail once each without
    // retries.
    const auto result = runProcess(SHIBEI_CLI_PATH, {"--dir", folder.str(), "--tries", "1",
                                                     server.url("/item.htm"), "http://x/\r\n.jpg"});
    // Control bytes and line breaks come out percent-encoded, so each link stays one line; for
    // example, byte \x1b appears as %1B and \n as %0A.
    EXPECT_EQ(result.out, server.url("/a%1B]0;title%07.jpg") + "\n" +
                              server.url("/b%0Astylesheet: forged.jpg") + "\n" +
                              server.url("/c%C2%9B31m%FFx.jpg") + "\n" + "http://x/%0D%0A.jpg\n");
    // Failure lines on stderr quote the same addresses, and must carry neither a raw escape byte
    // nor a forged line opening with "stylesheet:".
    EXPECT_EQ(result.err.find("\x1b"), std::string::npos);
    EXPECT_EQ(result.err.find("\nstylesheet:"), std::string::npos) << result.err;
    // Exit 1 because every image link answered with a failure.
    EXPECT_EQ(result.exitCode, 1);
}

// Each case must exit with 2, print one line on stderr that contains the expected part and nothing
// on stdout. Checked once after all cases, the server must have received no request at all.
TEST(CliTest, UsageErrorsSayWhatIsWrongAndFetchNothing) {
    LoopbackServer server;
    server.serve("/a.jpg", Jpeg);
    server.start();
    TempDir folder;
    const std::string image = server.url("/a.jpg");
    struct Case {
        std::vector<std::string> arguments;
        std::string messagePart;
    } cases[] = {
        {{"--bogus", image}, "unknown option '--bogus'"},
        {{"--format", ".bmp", image}, "bad format '.bmp'"},
        {{"--format"}, "--format needs a value"},
        {{"--tries", "0", image}, "--tries needs a number from 1 to 10"},
        {{"--tries=x", image}, "--tries needs a number"},
        {{"--dir", folder.str()}, "missing address"},
        {{"--dir", folder.str() + "/nowhere", image}, "folder does not exist"},
        {{"--dir", folder.str() + "/x.jpg", image}, "folder does not exist"},
        {{"--cookies", folder.str() + "/none.txt", image}, "cookie file cannot be read"},
        {{"--cookies"}, "--cookies needs a file"},
        // A list is read up to its limit whatever it is: no line end, a device that never ends.
        {{"-i", "/dev/zero", image}, "the address list /dev/zero is over 64 MiB"},
        {{"--render", "--layout", "tree", image}, "--layout needs roles or flat"},
        {{"--render", "--min-size", "-5", image}, "--min-size needs a number of pixels"},
        {{"--render", "--min-size=99999", image}, "--min-size needs a number of pixels"},
        {{"--others", image}, "need --render"},
        {{"--min-size", "100", image}, "need --render"},
        {{"--render", "--layout=flat", "--long-image", image}, "--long-image needs the roles"},
        {{"--render", "--pages", "9", image}, "--pages needs a number from 1 to 8"},
        {{"--render", "--pages=0", image}, "--pages needs a number from 1 to 8"},
        {{"--pages", "2", image}, "need --render"},
        {{"--profile", image}, "need --render"},
        {{"--limit", "3", image}, "need --render"},
        {{"--refresh", image}, "need --render"},
        {{"--render", "--limit", "0", image}, "--limit needs a number of items"},
        {{"--render", "-n", image}, "--list-only needs --shop"},
        {{"--wait", "-1", image}, "--wait needs seconds from 0 to 3600"},
        {{"--wait=abc", image}, "--wait needs seconds"},
        {{"--wait", "1e3", image}, "--wait needs seconds"},
        {{"--wait", ".5", image}, "--wait needs seconds"},
        {{"--wait", "2.", image}, "--wait needs seconds"},
        {{"--wait", "0,5", image}, "--wait needs seconds"},
        {{"--wait", "3600.5", image}, "--wait needs seconds"},
        {{"--wait"}, "--wait needs seconds"},
        // A path after --profile is its folder, never an address (tests/cli/options_test.cpp).
        {{"--render", "--profile", folder.str() + "/none/prof", image}, "does not exist"},
        {{"--render", "--profile=" + folder.str() + "/x.jpg", image}, "not a folder"},
        {{"--render", "--profile", "shop.example/list", image}, "--profile=shop.example/list"},
    };
    // Written before the runs so that the cases naming x.jpg find a file where a folder is
    // required.
    folder.writeFile("x.jpg", "a file, not a folder");
    for (const auto& c : cases) {
        // A build without the web engine refuses --render itself, before its other options.
        if (!RenderBuilt &&
            std::find(c.arguments.begin(), c.arguments.end(), "--render") != c.arguments.end()) {
            continue;
        }
        const auto result = runProcess(SHIBEI_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.messagePart;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
        // Exactly one newline: the whole usage message is a single line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Checked after every case has run: a usage error fetches nothing.
    EXPECT_TRUE(server.targets().empty());
}

// Addresses from a list, as a file or on standard input, join those of the command line in the
// place of the option; blank lines, comments and CR LF endings are taken in stride.
class AddressListTest : public ::testing::Test {
protected:
    // The list holds a comment line, a blank line and CR LF endings around two addresses. The
    // expected output puts a.jpg first because it precedes the list option on the command line.
    AddressListTest() {
        server.serve("/a.jpg", Jpeg);
        server.serve("/b.png", Png);
        server.serve("/c.gif", Gif);
        server.start();
        list = "# images\r\n\r\n" + server.url("/b.png") + "\r\n" + server.url("/c.gif") + "\n";
        lists.writeFile("list.txt", list);
        expectedOut =
            server.url("/a.jpg") + "\n" + server.url("/b.png") + "\n" + server.url("/c.gif") + "\n";
    }

    const std::map<std::string, std::string> expectedFiles = {
        {"a.jpg", Jpeg}, {"b.png", Png}, {"c.gif", Gif}};
    LoopbackServer server;
    TempDir lists;
    std::string list;
    std::string expectedOut;
};

// -i comes after the command-line address, so the list's entries are printed after a.jpg.
TEST_F(AddressListTest, FromAFile) {
    TempDir fromFile;
    const auto byFile = runProcess(SHIBEI_CLI_PATH, {"--dir", fromFile.str(), server.url("/a.jpg"),
                                                     "-i", lists.str() + "/list.txt"});
    EXPECT_EQ(byFile.exitCode, 0) << byFile.err;
    EXPECT_EQ(byFile.out, expectedOut);
    EXPECT_EQ(fromFile.contents(), expectedFiles);

    // A list file that cannot be read is a usage error (exit 2), not a failed image.
    const auto missing = runProcess(SHIBEI_CLI_PATH, {"-i", lists.str() + "/none.txt"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot read the address list"), std::string::npos);
}

TEST_F(AddressListTest, FromStandardInput) {
    TempDir fromInput;
    // The shell gets the list, the program path, the folder and the address as positional
    // parameters ($0 to $3), so none of them has to be quoted inside the command text.
    // --input-file=- reads the piped list from standard input.
    const auto byInput = runProcess(
        "/bin/sh", {"-c", "printf '%s' \"$0\" | \"$1\" --dir \"$2\" \"$3\" --input-file=-", list,
                    SHIBEI_CLI_PATH, fromInput.str(), server.url("/a.jpg")});
    EXPECT_EQ(byInput.exitCode, 0) << byInput.err;
    EXPECT_EQ(byInput.out, expectedOut);
    EXPECT_EQ(fromInput.contents(), expectedFiles);
}

// A cookie file logs the fetcher in for the classic jobs too: each request sends the cookies
// that match its address.
TEST(CliTest, CookieFileGoesWithEveryMatchingRequest) {
    LoopbackServer server;
    server.serve("/shop/a.jpg", Jpeg);
    server.serve("/b.jpg", Jpeg);
    server.start();
    TempDir folder;
    folder.writeFile("cookies.txt", "# Netscape HTTP Cookie File\n"
                                    "127.0.0.1\tFALSE\t/shop\tFALSE\t0\tsession\tok\n");

    const auto result = runProcess(
        SHIBEI_CLI_PATH, {"--quiet", "--cookies", (folder.path() / "cookies.txt").string(), "--dir",
                          folder.str(), server.url("/shop/a.jpg"), server.url("/b.jpg")});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto requests = server.requests();
    // Requests are recorded in command-line order: /shop/a.jpg first, then /b.jpg.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.count("Cookie"), 1u);
    EXPECT_EQ(requests[0].headers.find("Cookie")->second, "session=ok");
    // /b.jpg lies outside the cookie's /shop path, so its request carries no Cookie header.
    EXPECT_EQ(requests[1].headers.count("Cookie"), 0u);
}

TEST(CliTest, HelpAndVersion) {
    const auto help = runProcess(SHIBEI_CLI_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help goes to stdout with exit 0, not to stderr as a usage error does.
    EXPECT_NE(help.out.find("Usage: shibei-cli"), std::string::npos);
    const auto version = runProcess(SHIBEI_CLI_PATH, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "shibei-cli 3.0.0.0\n");
}

} // namespace
} // namespace shibei::cli
