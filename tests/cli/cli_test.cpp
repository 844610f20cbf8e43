#include <gtest/gtest.h>

#include "item_site.h"
#include "loopback_server.h"
#include "process.h"
#include "temp_dir.h"

namespace shibei::cli {
namespace {

using testing::LoopbackServer;
using testing::runProcess;
using testing::TempDir;

TEST(CliTest, SavesOneImageAndPrintsItsAddress) {
    LoopbackServer server;
    server.serve("/img/a.png", "PNG-BYTES");
    server.start();
    TempDir folder;

    const auto result =
        runProcess(SHIBEI_CLI_PATH, {"--dir", folder.str(), server.url("/img/a.png")});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, server.url("/img/a.png") + "\n");
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{{"a.png", "PNG-BYTES"}}));
}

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
    server.serve("/b.gif", "GIF");
    server.start();
    TempDir folder;
    const auto result =
        runProcess(SHIBEI_CLI_PATH, {"--quiet", server.url("/b.gif")}, folder.str());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder.contents().at("b.gif"), "GIF");
}

TEST(CliTest, UsageErrorsSayWhatIsWrongAndFetchNothing) {
    LoopbackServer server;
    server.serve("/a.jpg", "JPEG");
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
        {{"--dir", folder.str()}, "missing address"},
        {{"--dir", folder.str() + "/nowhere", image}, "folder does not exist"},
        {{"--dir", folder.str() + "/x.jpg", image}, "folder does not exist"},
    };
    folder.writeFile("x.jpg", "a file, not a folder");
    for (const auto& c : cases) {
        const auto result = runProcess(SHIBEI_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.messagePart;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(server.targets().empty());
}

TEST(CliTest, HelpAndVersion) {
    const auto help = runProcess(SHIBEI_CLI_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: shibei-cli"), std::string::npos);
    const auto version = runProcess(SHIBEI_CLI_PATH, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "shibei-cli 3.0.0.0\n");
}

} // namespace
} // namespace shibei::cli
