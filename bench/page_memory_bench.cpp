// Peak memory of a page job against its page's size: the real shibei-cli, in a child process,
// runs the job on hostile pages served on 127.0.0.1 (Content-Length given), each the same few
// bytes repeated, 20, 50 and 200 MB long. The child's peak resident set (wait4) is compared with
// the bound 4 x page + 40 MB. Exit status 1 when a run goes over it or does not exit with 0/1.
//
// Pages: `http"` repeated (a match every 5 bytes), and each of the two address markers
// repeated (the marker follows itself at once, so no address is cut).
//
// Options: --cli PATH (another build of shibei-cli, for a before/after comparison),
// --sizes 20,50,200 (MB).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "raw_server.h"
#include "support/child_run.h"
#include "temp_dir.h"

namespace {

using shibei::testing::RawServer;
using shibei::testing::TempDir;

constexpr double MiB = 1024.0 * 1024.0;

struct Kind {
    const char* name;
    const char* unit;
};

constexpr Kind Kinds[] = {
    {"http-quote", "http\""},
    {"description-marker", "descUrl\":\""},
    {"script-marker", "g_config.dynamicScript(\""},
};

std::vector<int> parseSizes(const std::string& list) {
    std::vector<int> sizes;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ',')) {
        sizes.push_back(std::atoi(item.c_str()));
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv) {
    std::string cli = SHIBEI_CLI_PATH;
    std::vector<int> sizes = {20, 50, 200};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cli") == 0) {
            cli = argv[i + 1];
        } else if (std::strcmp(argv[i], "--sizes") == 0) {
            sizes = parseSizes(argv[i + 1]);
        }
    }

    std::printf("page_memory_bench: peak RSS of `%s` running the page job on one page\n",
                cli.c_str());
    std::printf("%-20s %8s %10s %10s %8s %8s %s\n", "page", "MB", "peak MiB", "bound MiB", "x page",
                "seconds", "");
    bool allWithin = true;
    for (const Kind& kind : Kinds) {
        for (const int megabytes : sizes) {
            const std::size_t bytes = static_cast<std::size_t>(megabytes) * 1000 * 1000;
            const std::size_t unit = std::strlen(kind.unit);
            std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(bytes / unit * unit) + "\r\n\r\n";
            reply.reserve(reply.size() + bytes);
            for (std::size_t n = 0; n + unit <= bytes; n += unit) {
                reply.append(kind.unit, unit);
            }
            RawServer server({std::move(reply)});
            TempDir folder;
            const shibei::bench::ChildRun run = shibei::bench::runChild(
                {cli, "--quiet", "--dir", folder.str(), server.url("/item.htm")});

            const double pageMiB = static_cast<double>(bytes) / MiB;
            const double bound = 4 * pageMiB + 40;
            const bool exited = run.exitCode == 0 || run.exitCode == 1;
            const bool within = exited && run.peakMiB <= bound;
            allWithin = allWithin && within;
            char ending[32] = "";
            if (!exited) {
                std::snprintf(ending, sizeof ending, run.signal != 0 ? "signal %d" : "exit %d",
                              run.signal != 0 ? run.signal : run.exitCode);
            }
            std::printf("%-20s %8d %10.1f %10.1f %8.2f %8.1f %s %s\n", kind.name, megabytes,
                        run.peakMiB, bound, run.peakMiB / pageMiB, run.seconds,
                        within ? "ok" : "OVER", ending);
            std::fflush(stdout);
        }
    }
    return allWithin ? 0 : 1;
}
