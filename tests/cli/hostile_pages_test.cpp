// Pages built to exhaust memory, against the real command line under a data limit: a
// text that cannot be handled loses its links, never the process (no std::bad_alloc may reach
// the worker thread's top and abort it).

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "process.h"
#include "raw_server.h"
#include "temp_dir.h"

namespace shibei::cli {
namespace {

using testing::RawServer;
using testing::runProcess;
using testing::TempDir;

// About three times the page: room for the program and its page once, not for a list of every
// piece of the page or several copies of it (measured: the job needs about 60 MB here). The limit
// is on data (the heap and private memory), not on the address space, which the shared libraries
// of the web engine that the command line links for --render fill by themselves.
constexpr int DataKiB = 100 * 1024;
constexpr std::size_t PageBytes = 30 * 1000 * 1000;

std::string repeated(std::string_view unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + unit.size() <= bytes) {
        text.append(unit);
    }
    return text;
}

struct HostilePage {
    const char* name;
    std::string (*make)();
};

void PrintTo(const HostilePage& page, std::ostream* out) {
    *out << page.name;
}

class HostilePageTest : public ::testing::TestWithParam<HostilePage> {};

TEST_P(HostilePageTest, EndsNormallyUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#endif
    const std::string page = GetParam().make();
    RawServer server(
        {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page});
    TempDir folder;

    const auto result = runProcess(
        "/bin/sh", {"-c", "ulimit -d " + std::to_string(DataKiB) + " && exec \"$0\" \"$@\"",
                    SHIBEI_CLI_PATH, "--quiet", "--dir", folder.str(), server.url("/item.htm")});

    // 0 or 1 (an image that failed), never a signal (-1) or a failed start.
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1)
        << "exit " << result.exitCode << ": " << result.err.substr(0, 400);
    EXPECT_GE(server.connectionCount(), 2u); // both stages read the page
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePageTest,
    ::testing::Values(
        HostilePage{"DescriptionMarkers", [] { return repeated("descUrl\":\"", PageBytes); }},
        HostilePage{"ScriptMarkers",
                    [] { return repeated("g_config.dynamicScript(\"", PageBytes); }},
        HostilePage{"QuotedOpenings", [] { return repeated("http\"", PageBytes); }},
        // An address as long as the page: cut, copied, then refused by the fetch as too long.
        HostilePage{"PageLongScriptAddress",
                    [] { return "g_config.dynamicScript(\"" + repeated("a", PageBytes) + "\""; }},
        // One link as long as the page, cleaned entry by entry.
        HostilePage{"PageLongLink", [] { return "\"http" + repeated("a", PageBytes) + ".jpg\""; }}),
    [](const ::testing::TestParamInfo<HostilePage>& info) { return std::string(info.param.name); });

} // namespace
} // namespace shibei::cli
