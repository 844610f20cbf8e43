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
using testing::RawEnding;
using testing::RawReply;
using testing::RawServer;

std::string str(const text::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

const std::string Kilobytes(2000, 'k');

struct FaultCase {
    const char* name;
    RawReply reply;
    FetchError error;
    std::string body;
    bool bodyMayBeShorter = false; // a reset can overtake bytes that were sent before it
    std::size_t requests = 1;
};

void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

class FetchFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        // Short enough for a test; the connect time-out works in whole seconds.
        FetchLimits limits;
        limits.connectTimeout = 2s;
        limits.stallWindow = 1s;
        limits.maxBodyBytes = 1000;
        setFetchLimitsForTesting(limits);
    }
    void TearDown() override { setFetchLimitsForTesting(FetchLimits{}); }
};

TEST_P(FetchFaultTest, KeepsWhatArrivedAndSaysWhetherItIsWhole) {
    const FaultCase& fault = GetParam();
    RawServer server(fault.reply);

    const FetchResult result = fetch(server.url("/image.jpg"));

    EXPECT_EQ(result.error, fault.error) << result.reason;
    EXPECT_EQ(result.whole, fault.error == FetchError::None);
    if (fault.bodyMayBeShorter) {
        EXPECT_EQ(str(result.body), fault.body.substr(0, result.body.size()));
    } else {
        EXPECT_EQ(str(result.body), fault.body);
    }
    ASSERT_EQ(server.requestHeads().size(), fault.requests);
    for (const std::string& head : server.requestHeads()) {
        EXPECT_EQ(head.rfind("GET /image.jpg HTTP/1.0\r\n", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, FetchFaultTest,
    ::testing::Values(
        FaultCase{"EndsAtContentLength",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nwhole"},
                  FetchError::None,
                  "whole"},
        FaultCase{"EndsAtCloseWithoutLength",
                  {"HTTP/1.0 200 OK\r\n\r\nto the close"},
                  FetchError::None,
                  "to the close"},
        FaultCase{
            "EmptyBody", {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, FetchError::None, ""},
        // The announced length is where the response ends; what follows is not part of it.
        FaultCase{"LengthSaysLess",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nhalf and more"},
                  FetchError::None,
                  "half"},
        FaultCase{"LengthSaysMore",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf"},
                  FetchError::Transfer,
                  "half"},
        FaultCase{"ResetMidway",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf", RawEnding::Reset},
                  FetchError::Transfer,
                  "half",
                  true},
        FaultCase{"ResetWithoutLength",
                  {"HTTP/1.0 200 OK\r\n\r\nhalf", RawEnding::Reset},
                  FetchError::Transfer,
                  "half",
                  true},
        FaultCase{"ClosedWithoutAnswer", {""}, FetchError::Transfer, ""},
        FaultCase{"NotHttp", {"hello\r\n\r\n"}, FetchError::Transfer, ""},
        FaultCase{"SilentAfterAccept", {"", RawEnding::Stall, 10s}, FetchError::TimedOut, ""},
        FaultCase{"StallMidway",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf", RawEnding::Stall, 10s},
                  FetchError::TimedOut,
                  "half"},
        // An announced length over the cap only sizes the reads: what arrives is read up to
        // the cap, and a short body as far as it came.
        FaultCase{"LengthOverCap",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 2000\r\n\r\n" + Kilobytes},
                  FetchError::TooLarge,
                  Kilobytes.substr(0, 1000)},
        FaultCase{"LengthOverCapBodyShort",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\nshort"},
                  FetchError::Transfer,
                  "short"},
        FaultCase{"LengthOverCapBodyOverCap",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + Kilobytes},
                  FetchError::TooLarge,
                  Kilobytes.substr(0, 1000)},
        // A length that cannot be read only sizes the reads: the body goes to the close, and
        // is whole when it ends there. libcurl 7.88 refuses "abc" and "-5" before the body (so
        // the address is read a second time) and reads past a length too large for a number.
        FaultCase{"LengthNotANumber",
                  {"HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\nto the close"},
                  FetchError::None,
                  "to the close",
                  false,
                  2},
        FaultCase{"LengthNegative",
                  {"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nto the close"},
                  FetchError::None,
                  "to the close",
                  false,
                  2},
        FaultCase{"LengthTooLargeForANumber",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n"
                   "to the close"},
                  FetchError::None,
                  "to the close"},
        FaultCase{"LengthNotANumberOverCap",
                  {"HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n" + Kilobytes},
                  FetchError::TooLarge,
                  Kilobytes.substr(0, 1000),
                  false,
                  2},
        FaultCase{"StreamOverCap",
                  {"HTTP/1.0 200 OK\r\n\r\n" + Kilobytes},
                  FetchError::TooLarge,
                  Kilobytes.substr(0, 1000)},
        FaultCase{"LengthUnderCapBodyOver",
                  {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n" + Kilobytes},
                  FetchError::None,
                  Kilobytes.substr(0, 10)}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A server that sends more than it announced and keeps the connection open leaves bytes on it;
// the next fetch must not read them as its response.
TEST(FetchAfterLieTest, NextFetchIsNotConfusedByLeftoverBytes) {
    RawServer liar({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhalfHTTP/1.1 200 OK\r\n"
                    "Content-Length: 5\r\n\r\nforge",
                    RawEnding::Stall, 5s});
    const FetchResult first = fetch(liar.url("/one"));
    EXPECT_EQ(str(first.body), "half");
    const FetchResult second = fetch(liar.url("/two"));
    EXPECT_EQ(str(second.body), "half") << second.reason;
    EXPECT_EQ(liar.requestHeads().size(), 2u);
}

} // namespace
} // namespace shibei::net
