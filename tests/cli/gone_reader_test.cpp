// A reader of the command line's output that has gone (`shibei-cli ... | head -1` after head
// exits) costs no image: the jobs run to their end.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/wait.h>

#include "loopback_server.h"
#include "process.h"
#include "temp_dir.h"

namespace shibei::cli {
namespace {

using testing::ChildProcess;
using testing::LoopbackServer;
using testing::TempDir;

TEST(CliTest, AGoneReaderCostsNoImage) {
    LoopbackServer server;
    server.serve("/img/a.jpg", "\xff\xd8\xff"
                               "A");
    server.serve("/img/b.jpg", "\xff\xd8\xff"
                               "B");
    server.start();
    TempDir folder;

    ChildProcess cli(SHIBEI_CLI_PATH,
                     {"--dir", folder.str(), server.url("/img/a.jpg"), server.url("/img/b.jpg")},
                     {{}, {}, true});
    const int status = cli.finish();

    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{{"a.jpg", "\xff\xd8\xff"
                                                                               "A"},
                                                                     {"b.jpg", "\xff\xd8\xff"
                                                                               "B"}}));
}

} // namespace
} // namespace shibei::cli
