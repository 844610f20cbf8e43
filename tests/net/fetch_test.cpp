#include "net/fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "printing.h"
#include "sockets.h"

namespace shibei::net {
namespace {

using testing::LoopbackServer;

std::string str(const text::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string header(const testing::RecordedRequest& request, const std::string& name) {
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? "<none>" : found->second;
}

// "{base}" in an address stands for the server's "http://127.0.0.1:PORT", "{port}" for its port.
std::string expand(std::string address, const LoopbackServer& server) {
    for (const auto& [token, value] :
         {std::pair{std::string("{base}"), server.base()},
          std::pair{std::string("{port}"), std::to_string(server.port())}}) {
        for (auto at = address.find(token); at != std::string::npos; at = address.find(token)) {
            address.replace(at, token.size(), value);
        }
    }
    return address;
}

class FetchTest : public ::testing::Test {
protected:
    void TearDown() override { setFetchLimitsForTesting(FetchLimits{}); }
    LoopbackServer m_server;
};

struct WireCase {
    std::string address;
    std::string target; // as on the request line
};

void PrintTo(const WireCase& row, std::ostream* out) {
    *out << printable(row.address);
}

class RequestOnTheWireTest : public FetchTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(RequestOnTheWireTest, IsOneHttp10GetWithTheFixedHeaders) {
    m_server.server().Get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("body", "text/plain");
    });
    m_server.start();

    const FetchResult result = fetch(expand(GetParam().address, m_server));

    EXPECT_EQ(result.error, FetchError::None) << result.reason;
    EXPECT_TRUE(result.whole);
    EXPECT_EQ(str(result.body), "body");
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, GetParam().target);
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(header(request, "User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(header(request, "Accept"), "*/*");
    EXPECT_EQ(header(request, "Pragma"), "no-cache");
    EXPECT_EQ(header(request, "Referer"), "<none>");
    EXPECT_EQ(header(request, "Content-Length"), "<none>");
    EXPECT_EQ(header(request, "Host"), "127.0.0.1:" + std::to_string(m_server.port()));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestOnTheWireTest,
    ::testing::Values(WireCase{"{base}/path?query", "/path?query"},
                      WireCase{"{base}/path?a=1&b=%41#fragment", "/path?a=1&b=%41"},
                      WireCase{"{base}/a/./b/../c", "/a/c"},
                      WireCase{"HTTP://127.0.0.1:{port}/upper", "/upper"},
                      WireCase{"{base}/x/%2e%2E/y", "/x/%2e%2E/y"},
                      // The request line stays one line: libcurl escapes the path, we the query.
                      WireCase{"{base}/a b/\xcd\xbc.jpg?q=1 2", "/a%20b/%cd%bc.jpg?q=1%202"}));

TEST_F(FetchTest, RejectedAddressesSendNothing) {
    m_server.serve("/x", "body");
    m_server.start();
    const std::pair<std::string, FetchError> cases[] = {
        {"", FetchError::EmptyAddress},
        {"127.0.0.1:{port}/x", FetchError::BadAddress},
        {"localhost:{port}/x", FetchError::UnsupportedScheme},
        {"ftp://127.0.0.1:{port}/x", FetchError::UnsupportedScheme},
        {"{base}/" + std::string(2047, 'x'), FetchError::PartTooLong},
    };
    for (const auto& [address, error] : cases) {
        const FetchResult result = fetch(expand(address, m_server));
        EXPECT_EQ(result.error, error) << printable(address);
        EXPECT_FALSE(result.whole);
        EXPECT_TRUE(result.body.empty());
    }
    EXPECT_EQ(m_server.connectionCount(), 0u);
}

TEST_F(FetchTest, ErrorStatusBodyIsReturnedLikeAnyOther) {
    m_server.serve("/missing", "<html>no such page</html>", "text/html", 404);
    m_server.serve("/broken", "<html>server error</html>", "text/html", 500);
    m_server.serve("/empty", "", "text/html", 200);
    m_server.start();
    for (const auto& [path, body] :
         {std::pair{"/missing", "<html>no such page</html>"},
          std::pair{"/broken", "<html>server error</html>"}, std::pair{"/empty", ""}}) {
        const FetchResult result = fetch(m_server.url(path));
        EXPECT_EQ(result.error, FetchError::None) << path << ": " << result.reason;
        EXPECT_TRUE(result.whole) << path;
        EXPECT_EQ(str(result.body), body);
        EXPECT_EQ(str(fetchUrl(m_server.url(path))), body);
    }
}

struct RedirectCase {
    std::string location;
    FetchError error;
    std::string body;
    std::size_t requests; // how many the server answered
};

void PrintTo(const RedirectCase& row, std::ostream* out) {
    *out << "to " << row.location;
}

class RedirectTest : public FetchTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, IsFollowedOnlyToTheWebWithinTwentyHops) {
    m_server.server().Get("/start", [this](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(expand(GetParam().location, m_server));
        response.set_content("the redirect's own body", "text/plain");
    });
    m_server.serve("/final", "final body");
    m_server.start();

    const FetchResult result = fetch(m_server.url("/start"));

    EXPECT_EQ(result.error, GetParam().error) << result.reason;
    EXPECT_EQ(result.whole, GetParam().error == FetchError::None);
    EXPECT_EQ(str(result.body), GetParam().body);
    EXPECT_EQ(m_server.requests().size(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, RedirectTest,
    ::testing::Values(RedirectCase{"/final", FetchError::None, "final body", 2},
                      RedirectCase{"{base}/final", FetchError::None, "final body", 2},
                      RedirectCase{"file:///etc/passwd", FetchError::UnsupportedScheme, "", 1},
                      RedirectCase{"ftp://127.0.0.1:{port}/final", FetchError::UnsupportedScheme,
                                   "", 1},
                      // The first request and twenty hops, then it gives up.
                      RedirectCase{"/start", FetchError::TooManyRedirects, "", 21}));

TEST_F(FetchTest, FetchesOfOneThreadReuseItsConnection) {
    m_server.serve("/a.jpg", "a");
    m_server.serve("/b.jpg", "b");
    m_server.start();
    std::thread worker([this] {
        for (const char* path : {"/a.jpg", "/b.jpg", "/a.jpg"}) {
            EXPECT_TRUE(fetch(m_server.url(path)).whole) << path;
        }
    });
    worker.join();
    EXPECT_EQ(m_server.requests().size(), 3u);
    EXPECT_EQ(m_server.connectionCount(), 1u);
}

TEST_F(FetchTest, CookieSetByOneResponseIsSentOnLaterRequestsFromAnyThread) {
    m_server.server().Get("/set", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "shibei_visit=42; Path=/");
        response.set_content("set", "text/plain");
    });
    m_server.serve("/check", "checked");
    m_server.start();

    std::thread([this] { EXPECT_TRUE(fetch(m_server.url("/set")).whole); }).join();
    EXPECT_TRUE(fetch(m_server.url("/check")).whole);

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[1], "Cookie").find("shibei_visit=42") != std::string::npos, true)
        << header(requests[1], "Cookie");
}

TEST_F(FetchTest, CredentialsGoOnlyWithTheAddressThatNamesThem) {
    m_server.serve("/private", "private");
    m_server.serve("/public", "public");
    m_server.start();

    EXPECT_TRUE(
        fetch("http://shibei:secret@127.0.0.1:" + std::to_string(m_server.port()) + "/private")
            .whole);
    EXPECT_TRUE(fetch(m_server.url("/public")).whole);

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[0], "Authorization"), "Basic c2hpYmVpOnNlY3JldA==");
    EXPECT_EQ(header(requests[1], "Authorization"), "<none>");
}

TEST_F(FetchTest, TwoThreadsFetchAtOnceAndBothGetTheirWholeBody) {
    // Each answer waits until both requests are in, so the fetches overlap for certain.
    std::mutex mutex;
    std::condition_variable arrived;
    int inFlight = 0;
    bool overlapped = false;
    for (const char letter : {'a', 'b'}) {
        m_server.server().Get("/" + std::string(1, letter),
                              [&, letter](const httplib::Request&, httplib::Response& response) {
                                  {
                                      std::unique_lock lock(mutex);
                                      ++inFlight;
                                      arrived.notify_all();
                                      if (arrived.wait_for(lock, std::chrono::seconds(10),
                                                           [&] { return inFlight == 2; })) {
                                          overlapped = true;
                                      }
                                  }
                                  response.set_content(std::string(300000, letter),
                                                       "application/octet-stream");
                              });
    }
    m_server.start();

    FetchResult results[2];
    std::thread first([&] { results[0] = fetch(m_server.url("/a")); });
    std::thread second([&] { results[1] = fetch(m_server.url("/b")); });
    first.join();
    second.join();

    // Written by the server's threads: only the response orders it before this read, and the
    // thread sanitizer cannot see that through the socket.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(overlapped);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(results[i].whole) << results[i].reason;
        EXPECT_EQ(str(results[i].body), std::string(300000, i == 0 ? 'a' : 'b'));
    }
}

TEST_F(FetchTest, HttpsIsTrustedOnlyWithItsCa) {
    if (!LoopbackServer::TlsBuilt) {
        GTEST_SKIP() << "no TLS server in this build";
    }
    const std::string tls = SHIBEI_TEST_DATA_DIR "/tls/";
    LoopbackServer server(tls + "server.pem", tls + "server.key");
    server.serve("/secure", "over tls");
    server.start();

    FetchLimits limits;
    limits.caFile = tls + "ca.pem";
    setFetchLimitsForTesting(limits);
    const FetchResult trusted = fetch(server.url("/secure"));
    EXPECT_EQ(trusted.error, FetchError::None) << trusted.reason;
    EXPECT_TRUE(trusted.whole);
    EXPECT_EQ(str(trusted.body), "over tls");

    // Neither the thread's open connection nor the shared TLS session may carry the trust over.
    setFetchLimitsForTesting(FetchLimits{});
    const FetchResult untrusted = fetch(server.url("/secure"));
    EXPECT_EQ(untrusted.error, FetchError::Connect) << untrusted.reason;
    EXPECT_FALSE(untrusted.whole);
    EXPECT_TRUE(untrusted.body.empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(FetchTest, RefusedPortIsRefused) {
    const FetchResult result = fetch(
        "http://127.0.0.1:" + std::to_string(shibei::testing::closedLoopbackPort()) + "/x.jpg");

    EXPECT_EQ(result.error, FetchError::Refused) << result.reason;
    EXPECT_FALSE(result.whole);
    EXPECT_TRUE(result.body.empty());
}

} // namespace
} // namespace shibei::net
