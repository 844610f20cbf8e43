// Parallel fetching, measured through the real command line:
// 1. A page job of 124 requests (the page twice, a stylesheet, 121 images of 8 KiB) over a
//    loopback link with a 20 ms round trip (a delaying forwarder in this process: every byte waits
//    10 ms each way, and each new connection a round trip), with 1, 4 and 8 transfers; against
//    wget (one connection, one request after another) and aria2c with 8 connections on the same
//    list of addresses, when they are installed.
// 2. 1,000 and 5,000 images straight on loopback into a folder on the disk, 1 and 8 transfers:
//    here each image's flush to the disk is the cost that several transfers overlap.
// Prints the median of three runs of each, and the ratios.
// `parallel_bench sequential [ROUNDS]` times only the first job with one transfer against wget,
// the two in turn, and prints the median of their ratios round by round (default 9 rounds): the
// machine's drift moves both halves of a pair alike. `parallel_bench serve` keeps that site up
// until its standard input ends, and prints its page's address and the list for other tools: to
// time, trace or profile a run from outside.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Seconds of one run of program into a fresh folder, given through makeArguments.
template <typename MakeArguments>
double timedOnce(const std::string& program, MakeArguments makeArguments) {
    TempDir folder;
    const auto start = Clock::now();
    const auto result = runProcess(program, makeArguments(folder.str()));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.exitCode != 0) {
        std::fprintf(stderr, "%s exited with %d: %s\n", program.c_str(), result.exitCode,
                     result.err.substr(0, 300).c_str());
    }
    return seconds;
}

// Median seconds of Rounds runs of program.
template <typename MakeArguments>
double timed(const std::string& program, MakeArguments makeArguments) {
    std::vector<double> seconds;
    for (int round = 0; round < Rounds; ++round) {
        seconds.push_back(timedOnce(program, makeArguments));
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

// The page job's site behind the 20 ms link, and its 124 requests as a list for the other tools.
class RoundTripSite {
public:
    static constexpr int Images = 121;

    RoundTripSite() : m_link(startedPort(m_server), std::chrono::milliseconds(10)) {
        m_page = m_link.base() + "/item.htm";
        m_list = m_lists.str() + "/urls.txt";
        std::ofstream out(m_list);
        out << m_page << "\n" << m_page << "\n" << m_link.base() << "/shop.css\n";
        for (int i = 0; i < Images; ++i) {
            out << m_link.base() << "/img/" << i << ".jpg\n";
        }
    }

    std::vector<std::string> ours(int transfers, const std::string& folder) const {
        return {"--quiet", "--jobs", std::to_string(transfers), "--dir", folder, m_page};
    }
    std::vector<std::string> wget(const std::string& folder) const {
        return {"-q", "--no-proxy", "-i", m_list, "-P", folder};
    }
    const std::string& list() const { return m_list; }
    const std::string& page() const { return m_page; }

private:
    // The server runs before the forwarder that leads to it is made.
    static int startedPort(LoopbackServer& server) {
        serveSite(server, Images, 8192, true);
        server.start();
        return server.port();
    }

    LoopbackServer m_server;
    shibei::bench::DelayingForwarder m_link;
    TempDir m_lists;
    std::string m_page;
    std::string m_list;
};

void roundTripJob() {
    RoundTripSite site;
    std::printf("page job of 124 requests over a 20 ms round trip (median of %d)\n", Rounds);
    std::vector<std::pair<int, double>> ours;
    for (const int transfers : {1, 4, 8}) {
        const double seconds = timed(SHIBEI_CLI_PATH, [&](const std::string& folder) {
            return site.ours(transfers, folder);
        });
        ours.emplace_back(transfers, seconds);
        std::printf("  shibei-cli --jobs %d: %.2f s\n", transfers, seconds);
    }

    const double one = ours.front().second;
    const double eight = ours.back().second;
    if (const std::string wgetPath = installed("wget"); !wgetPath.empty()) {
        const double wget =
            timed(wgetPath, [&](const std::string& folder) { return site.wget(folder); });
        std::printf("  wget: %.2f s; --jobs 1 / wget = %.3f (target <= 1.03); --jobs 8 / wget = "
                    "%.2f (target <= 0.5)\n",
                    wget, one / wget, eight / wget);
    } else {
        std::printf("  wget: not installed\n");
    }
    if (const std::string ariaPath = installed("aria2c"); !ariaPath.empty()) {
        const double aria = timed(ariaPath, [&](const std::string& folder) {
            // The page twice under one name: aria2c renames the second copy, as wget does.
            return std::vector<std::string>{"-q",        "-j",           "8",  "-x",        "8",
                                            "--no-conf", "--all-proxy=", "-i", site.list(), "-d",
                                            folder};
        });
        std::printf("  aria2c -j 8: %.2f s; --jobs 8 / aria2c = %.2f (target <= 0.8)\n", aria,
                    eight / aria);
    } else {
        std::printf("  aria2c: not installed\n");
    }
    std::printf("  --jobs 1 / --jobs 8 = %.2f\n", one / eight);
}

// One transfer against wget, in turn, rounds times; the median of the ratios of the pairs.
int sequentialAgainstWget(int rounds) {
    const std::string wgetPath = installed("wget");
    if (wgetPath.empty()) {
        std::printf("wget: not installed\n");
        return 1;
    }
    RoundTripSite site;
    std::printf("page job of 124 requests over a 20 ms round trip, --jobs 1 against wget, %d "
                "rounds\n",
                rounds);
    std::vector<double> oursSeconds;
    std::vector<double> wgetSeconds;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        oursSeconds.push_back(timedOnce(
            SHIBEI_CLI_PATH, [&](const std::string& folder) { return site.ours(1, folder); }));
        wgetSeconds.push_back(
            timedOnce(wgetPath, [&](const std::string& folder) { return site.wget(folder); }));
        ratios.push_back(oursSeconds.back() / wgetSeconds.back());
        std::printf("  round %d: %.3f s / %.3f s = %.3f\n", round + 1, oursSeconds.back(),
                    wgetSeconds.back(), ratios.back());
    }
    std::printf("  median: shibei-cli --jobs 1 %.3f s, wget %.3f s, ratio %.3f (target <= 1.03)\n",
                median(oursSeconds), median(wgetSeconds), median(ratios));
    return 0;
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

int serveUntilInputEnds() {
    RoundTripSite site;
    std::printf("page: %s\nlist: %s\n", site.page().c_str(), site.list().c_str());
    while (std::getchar() != EOF) {
    }
    return 0;
}

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1 && std::string(argv[1]) == "sequential") {
        return sequentialAgainstWget(argc > 2 ? std::max(1, std::atoi(argv[2])) : 9);
    }
    if (argc > 1 && std::string(argv[1]) == "serve") {
        return serveUntilInputEnds();
    }
    roundTripJob();
    diskJob(1000);
    diskJob(5000);
    return 0;
}
