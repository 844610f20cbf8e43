// Parallel fetching, measured through the real command line:
// 1. A page job of 124 requests (the page twice, a stylesheet, 121 images of 8 KiB) over a
//    loopback link with a 20 ms round trip (a delaying forwarder in this process: every byte waits
//    10 ms each way, and each new connection a round trip), with 1, 4 and 8 transfers; against
//    wget (one connection, one request after another) and aria2c with 8 connections on the same
//    list of addresses, when they are installed.
// 2. 1,000 and 5,000 images straight on loopback into a folder on the disk, 1 and 8 transfers:
//    here each image's flush to the disk is the cost that several transfers overlap.
// Prints the median of three runs of each, and the ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "process.h"
#include "support/delaying_forwarder.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using shibei::testing::LoopbackServer;
using shibei::testing::runProcess;
using shibei::testing::TempDir;

constexpr int Rounds = 3;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The full path of an installed program, or empty.
std::string installed(const std::string& program) {
    std::string path = runProcess("/bin/sh", {"-c", "command -v " + program}).out;
    while (!path.empty() && path.back() == '\n') {
        path.pop_back();
    }
    return path;
}

// Median seconds of Rounds runs of program, each into a fresh folder given as its last argument
// or through makeArguments.
template <typename MakeArguments>
double timed(const std::string& program, MakeArguments makeArguments) {
    std::vector<double> seconds;
    for (int round = 0; round < Rounds; ++round) {
        TempDir folder;
        const auto start = Clock::now();
        const auto result = runProcess(program, makeArguments(folder.str()));
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (result.exitCode != 0) {
            std::fprintf(stderr, "%s exited with %d: %s\n", program.c_str(), result.exitCode,
                         result.err.substr(0, 300).c_str());
        }
    }
    return median(seconds);
}

// A site of `images` images named by one page; the page's address at base is what the job gets.
void serveSite(LoopbackServer& server, int images, std::size_t imageBytes, bool withStylesheet) {
    // A thread per open connection: each transfer, and the walk's own, keeps its connection open.
    server.server().new_task_queue = [] { return new httplib::ThreadPool(64); };
    const std::string image = "\xff\xd8\xff" + std::string(imageBytes - 3, 'j');
    server.server().Get(R"(/img/\d+\.jpg)",
                        [image](const httplib::Request&, httplib::Response& response) {
                            response.set_content(image, "image/jpeg");
                        });
    server.server().Get("/shop.css", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(".a{}", "text/css");
    });
    std::string page = withStylesheet ? "<link href=\"{base}/shop.css\">\n" : "";
    for (int i = 0; i < images; ++i) {
        page += "<img src=\"{base}/img/" + std::to_string(i) + ".jpg\">\n";
    }
    server.server().Get(
        "/item.htm", [page](const httplib::Request& request, httplib::Response& response) {
            // Addresses name the host the request came to, so a job through the forwarder stays on
            // it.
            std::string body = page;
            const std::string base = "http://" + request.get_header_value("Host");
            for (auto at = body.find("{base}"); at != std::string::npos; at = body.find("{base}")) {
                body.replace(at, 6, base);
            }
            response.set_content(body, "text/html");
        });
}

void roundTripJob() {
    constexpr int Images = 121;
    LoopbackServer server;
    serveSite(server, Images, 8192, true);
    server.start();
    shibei::bench::DelayingForwarder link(server.port(), std::chrono::milliseconds(10));
    const std::string page = link.base() + "/item.htm";

    std::printf("page job of 124 requests over a 20 ms round trip (median of %d)\n", Rounds);
    std::vector<std::pair<int, double>> ours;
    for (const int transfers : {1, 4, 8}) {
        const double seconds = timed(SHIBEI_CLI_PATH, [&](const std::string& folder) {
            return std::vector<std::string>{"--quiet", "--jobs", std::to_string(transfers),
                                            "--dir",   folder,   page};
        });
        ours.emplace_back(transfers, seconds);
        std::printf("  shibei-cli --jobs %d: %.2f s\n", transfers, seconds);
    }

    // The same 124 requests as a list for the other tools.
    TempDir lists;
    const std::string list = lists.str() + "/urls.txt";
    {
        std::ofstream out(list);
        out << page << "\n" << page << "\n" << link.base() << "/shop.css\n";
        for (int i = 0; i < Images; ++i) {
            out << link.base() << "/img/" << i << ".jpg\n";
        }
    }
    const double eight = ours.back().second;
    if (const std::string wgetPath = installed("wget"); !wgetPath.empty()) {
        const double wget = timed(wgetPath, [&](const std::string& folder) {
            return std::vector<std::string>{"-q", "--no-proxy", "-i", list, "-P", folder};
        });
        std::printf("  wget: %.2f s; --jobs 8 / wget = %.2f (target <= 0.5)\n", wget, eight / wget);
    } else {
        std::printf("  wget: not installed\n");
    }
    if (const std::string ariaPath = installed("aria2c"); !ariaPath.empty()) {
        const double aria = timed(ariaPath, [&](const std::string& folder) {
            // The page twice under one name: aria2c renames the second copy, as wget does.
            return std::vector<std::string>{"-q",           "-j", "8",  "-x", "8",   "--no-conf",
                                            "--all-proxy=", "-i", list, "-d", folder};
        });
        std::printf("  aria2c -j 8: %.2f s; --jobs 8 / aria2c = %.2f (target <= 0.8)\n", aria,
                    eight / aria);
    } else {
        std::printf("  aria2c: not installed\n");
    }
    std::printf("  --jobs 1 / --jobs 8 = %.2f\n", ours.front().second / eight);
}

void diskJob(int images) {
    LoopbackServer server;
    serveSite(server, images, 2048, false);
    server.start();
    const std::string page = server.url("/item.htm");
    std::printf("page job of %d images on loopback onto the disk (median of %d)\n", images, Rounds);
    double one = 0;
    for (const int transfers : {1, 8}) {
        const double seconds = timed(SHIBEI_CLI_PATH, [&](const std::string& folder) {
            return std::vector<std::string>{"--quiet", "--jobs", std::to_string(transfers),
                                            "--dir",   folder,   page};
        });
        std::printf("  --jobs %d: %.2f s (%.2f ms an image)\n", transfers, seconds,
                    1000 * seconds / images);
        if (transfers == 1) {
            one = seconds;
        } else {
            std::printf("  --jobs 1 / --jobs 8 = %.2f\n", one / seconds);
        }
    }
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    roundTripJob();
    diskJob(1000);
    diskJob(5000);
    return 0;
}
