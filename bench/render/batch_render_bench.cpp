// Many items through the real command line, offscreen, on the sample shop served on loopback:
// 20 items as 20 runs of `shibei-cli --render`, one after another (a web engine started for each),
// against one run of the 20 with --pages 1, 2 and 4. Prints each way's wall time and the peak
// memory of its whole process tree (the engine's helper processes included), and the share of
// the one-by-one time that one run at --pages 4 takes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_run.h"
#include "temp_dir.h"

namespace {

constexpr int Items = 20;
constexpr int FirstItem = 700101;

struct Way {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = true;
};

// The sample site in a child of its own; its address, from its first line.
std::string startSite(pid_t& site) {
    int ends[2];
    if (::pipe(ends) != 0) {
        return {};
    }
    site = ::fork();
    if (site == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl(SHIBEI_SAMPLE_SITE_PATH, SHIBEI_SAMPLE_SITE_PATH, SHIBEI_TODAY_SAMPLE, nullptr);
        ::_exit(127);
    }
    ::close(ends[1]);
    FILE* out = ::fdopen(ends[0], "r");
    char line[256] = {};
    if (site < 0 || out == nullptr || std::fgets(line, sizeof line, out) == nullptr) {
        return {};
    }
    std::string origin(line);
    while (!origin.empty() && (origin.back() == '\n' || origin.back() == '\r')) {
        origin.pop_back();
    }
    return origin;
}

Way run(const std::vector<std::vector<std::string>>& commands) {
    Way way;
    for (const auto& command : commands) {
        const shibei::bench::ChildRun child = shibei::bench::runChild(command, true);
        way.seconds += child.seconds;
        way.peakMiB = std::max(way.peakMiB, child.treePeakMiB);
        way.ok = way.ok && child.exitCode == 0;
    }
    return way;
}

} // namespace

int main() {
    ::setenv("SHIBEI_RENDER_LOOPBACK_ONLY", "1", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    shibei::testing::TempDir runtime;
    std::filesystem::permissions(runtime.str(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 0);
    pid_t site = -1;
    const std::string origin = startSite(site);
    if (origin.empty()) {
        if (site > 0) {
            ::kill(site, SIGTERM);
        }
        std::fprintf(stderr, "batch_render_bench: the sample site did not start\n");
        return 1;
    }
    std::vector<std::string> addresses;
    for (int i = 0; i < Items; ++i) {
        addresses.push_back(origin + "/shop/item.html?id=" + std::to_string(FirstItem + i));
    }
    std::printf("%d sample items; wall time, and the peak PSS of the whole process tree\n", Items);

    shibei::testing::TempDir singleFolder;
    std::vector<std::vector<std::string>> singles;
    for (const std::string& address : addresses) {
        singles.push_back({SHIBEI_CLI_PATH, "--render", "--quiet", "--pages", "1", "--jobs", "4",
                           "--dir", singleFolder.str(), address});
    }
    const Way single = run(singles);
    std::printf("  %-28s %7.2f s  %7.0f MiB%s\n", "20 runs, one item each", single.seconds,
                single.peakMiB, single.ok ? "" : "  (a run failed)");
    double atFour = 0;
    for (const int pages : {1, 2, 4}) {
        shibei::testing::TempDir folder;
        std::vector<std::string> command{SHIBEI_CLI_PATH,       "--render", "--quiet", "--pages",
                                         std::to_string(pages), "--jobs",   "4",       "--dir",
                                         folder.str()};
        command.insert(command.end(), addresses.begin(), addresses.end());
        const Way one = run({command});
        const std::string name = "one run, --pages " + std::to_string(pages);
        std::printf("  %-28s %7.2f s  %7.0f MiB%s\n", name.c_str(), one.seconds, one.peakMiB,
                    one.ok ? "" : "  (the run failed)");
        if (pages == 4) {
            atFour = one.seconds;
        }
    }
    std::printf("  one run at --pages 4 takes %.2f of the 20 runs' time (goal: at most 0.30)\n",
                atFour / single.seconds);
    ::kill(site, SIGTERM);
    ::waitpid(site, nullptr, 0);
    return 0;
}
