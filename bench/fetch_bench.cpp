// 500 small images fetched one after another from a loopback server: through fetchUrl, and through
// the curl tool given the same list in one process. Prints the time per request of each, their
// ratio, and how many TCP connections the server accepted for each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "net/fetch.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using shibei::testing::LoopbackServer;

constexpr int Files = 500;
constexpr std::size_t FileBytes = 2048;
constexpr int Rounds = 5;

struct Round {
    double microsPerRequest = 0;
    std::size_t connections = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each round runs on a thread of its own, as a job would, so it starts without open connections.
Round fetchUrlRound(LoopbackServer& server, const std::vector<std::string>& urls, bool& allWhole) {
    server.clearRequests();
    double seconds = 0;
    std::thread worker([&] {
        const auto start = Clock::now();
        for (const auto& url : urls) {
            allWhole = shibei::net::fetchUrl(url).size() == FileBytes && allWhole;
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    });
    worker.join();
    return {seconds * 1e6 / urls.size(), server.connectionCount()};
}

// One curl process for all addresses, HTTP/1.0 with the same keep-alive header as fetchUrl.
Round curlRound(LoopbackServer& server, const std::string& configFile, bool& ran) {
    server.clearRequests();
    const std::string command = "curl --silent --show-error --http1.0 -H 'Connection: Keep-Alive' "
                                "--config '" +
                                configFile + "'";
    const auto start = Clock::now();
    ran = std::system(command.c_str()) == 0 && ran;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds * 1e6 / Files, server.connectionCount()};
}

} // namespace

int main() {
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);

    LoopbackServer server;
    // Let one connection carry the whole list, as a web server with a common keep-alive setting
    // (nginx: 1000 requests) would.
    server.server().set_keep_alive_max_count(Files * 2);
    for (int i = 0; i < Files; ++i) {
        server.serve("/img/" + std::to_string(i) + ".jpg",
                     std::string(FileBytes, static_cast<char>('a' + i % 26)), "image/jpeg");
    }
    server.start();

    shibei::testing::TempDir temp;
    const std::string configFile = temp.str() + "/urls.conf";
    std::vector<std::string> urls;
    {
        std::ofstream config(configFile);
        for (int i = 0; i < Files; ++i) {
            urls.push_back(server.url("/img/" + std::to_string(i) + ".jpg"));
            config << "url = \"" << urls.back() << "\"\noutput = \"/dev/null\"\n";
        }
    }

    bool allWhole = true;
    bool curlRan = true;
    fetchUrlRound(server, urls, allWhole); // warm-up: opens the session, fills caches
    curlRound(server, configFile, curlRan);
    std::vector<double> ours;
    std::vector<double> theirs;
    std::size_t ourConnections = 0;
    std::size_t curlConnections = 0;
    for (int round = 0; round < Rounds; ++round) {
        const Round our = fetchUrlRound(server, urls, allWhole);
        const Round their = curlRound(server, configFile, curlRan);
        ours.push_back(our.microsPerRequest);
        theirs.push_back(their.microsPerRequest);
        ourConnections = std::max(ourConnections, our.connections);
        curlConnections = std::max(curlConnections, their.connections);
    }

    const double our = median(ours);
    const double their = median(theirs);
    std::printf("fetch_bench: %d files of %zu bytes, one after another, median of %d rounds\n",
                Files, FileBytes, Rounds);
    std::printf("  fetchUrl : %8.1f us/request, %zu TCP connection(s) for %d requests%s\n", our,
                ourConnections, Files, allWhole ? "" : "  (SOME BODIES WRONG)");
    if (!curlRan) {
        std::printf("  curl     : did not run\n");
        return allWhole ? 0 : 1;
    }
    std::printf("  curl     : %8.1f us/request, %zu TCP connection(s) for %d requests\n", their,
                curlConnections, Files);
    std::printf("  ratio fetchUrl/curl: %.2f\n", our / their);
    std::printf("  target (1 connection, ratio <= 1): %s\n",
                ourConnections == 1 && our <= their ? "met" : "MISSED");
    return allWhole ? 0 : 1;
}
