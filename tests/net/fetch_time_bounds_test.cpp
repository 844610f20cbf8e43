// The time bounds that a server cannot beat: a transfer that receives fewer than stallBytes in
// the last stallWindow is ended, and one address with all its redirects has addressTimeout in
// all. Both end with TimedOut and keep the body that arrived. The limits are shortened here to
// a fifteenth of the program's (window 2 s, 1024 bytes) and the servers' pace with them.

#include "net/fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "printing.h"
#include "raw_server.h"

namespace shibei::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::RawEnding;
using testing::RawReply;
using testing::RawServer;

constexpr auto Window = 2000ms;
constexpr auto AddressTime = 6000ms;

std::string str(const text::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string head(std::size_t contentLength) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

struct BoundCase {
    const char* name;
    RawReply reply;
    FetchError error;
    // When the fetch may end, counted from its start.
    std::chrono::milliseconds earliest;
    std::chrono::milliseconds latest;
    // The body must begin with this (a trickle's length depends on the moment it is ended).
    std::string bodyStart;
    std::size_t minimumConnections = 1;
};

void PrintTo(const BoundCase& row, std::ostream* out) {
    *out << row.name;
}

class FetchTimeBoundsTest : public ::testing::TestWithParam<BoundCase> {
protected:
    void SetUp() override {
        FetchLimits limits;
        limits.connectTimeout = 2s;
        limits.stallWindow = Window;
        limits.stallBytes = 1024;
        limits.addressTimeout = AddressTime;
        setFetchLimitsForTesting(limits);
    }
    void TearDown() override { setFetchLimitsForTesting(FetchLimits{}); }
};

TEST_P(FetchTimeBoundsTest, EndsWhenTheServerIsTooSlowAndNotBefore) {
    const BoundCase& row = GetParam();
    RawServer server(row.reply);

    const auto start = Clock::now();
    const FetchResult result = fetch(server.url("/page.htm"));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);

    EXPECT_EQ(result.error, row.error) << result.reason;
    EXPECT_EQ(result.whole, row.error == FetchError::None);
    EXPECT_GE(took, row.earliest);
    EXPECT_LE(took, row.latest);
    EXPECT_EQ(str(result.body).substr(0, row.bodyStart.size()), row.bodyStart);
    EXPECT_GE(server.connectionCount(), row.minimumConnections);
}

// A piece of 80 bytes every 50 ms: 3,200 bytes in each window, well over 1,024.
const std::string FastPiece(80, 'f');
const std::string FastBody = [] {
    std::string body;
    for (int i = 0; i < 60; ++i) {
        body += FastPiece;
    }
    return body;
}();

INSTANTIATE_TEST_SUITE_P(
    Servers, FetchTimeBoundsTest,
    ::testing::Values(
        // One byte every 0.9 s against a 30 s window, shortened: one every 60 ms. libcurl's
        // averaged rule of 1 byte/s never ends it.
        BoundCase{"Trickle",
                  {head(100000), RawEnding::Trickle, 0ms, 0ms, "t", 60ms},
                  FetchError::TimedOut,
                  Window,
                  Window + 3000ms,
                  "ttt"},
        // Headers and six bytes at once, then silence.
        BoundCase{"BurstThenSilence",
                  {head(100000) + "sixbyt", RawEnding::Stall, 20s},
                  FetchError::TimedOut,
                  Window,
                  Window + 3000ms,
                  "sixbyt"},
        // Headers count too: a status line, then a header byte at a time.
        BoundCase{"TrickledHeaders",
                  {"HTTP/1.0 200 OK\r\nX-Slow: ", RawEnding::Trickle, 0ms, 0ms, "h", 60ms},
                  FetchError::TimedOut,
                  Window,
                  Window + 3000ms,
                  ""},
        // Every hop waits under a window before it answers, so only the address's whole time
        // ends the chain (the program's: hops of 45 s against 10 minutes).
        BoundCase{"SlowRedirectChain",
                  {"HTTP/1.0 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n",
                   RawEnding::Close, 0ms, 1500ms},
                  FetchError::TimedOut,
                  AddressTime,
                  AddressTime + 3000ms,
                  "",
                  4},
        // A fair server that takes longer than two windows: never ended.
        BoundCase{"FastBodyOverSeveralWindows",
                  {head(FastBody.size()), RawEnding::Trickle, 0ms, 0ms, FastPiece, 50ms, 60},
                  FetchError::None,
                  2500ms,
                  AddressTime,
                  FastBody},
        // Silence shorter than a window between fair bursts: never ended.
        BoundCase{"BurstsWithPauses",
                  {head(6000), RawEnding::Trickle, 0ms, 0ms, std::string(1500, 'b'), 1200ms, 4},
                  FetchError::None,
                  4800ms,
                  AddressTime,
                  std::string(6000, 'b')}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace shibei::net
