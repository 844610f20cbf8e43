#include "net/cookies.h"

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "net/fetch.h"

namespace shibei::net {
namespace {

TEST(CookieFileTest, ReadsTheSevenFieldsAndPassesOverTheRest) {
    const auto cookies = parseCookieFile("# Netscape HTTP Cookie File\n"
                                         "\n"
                                         ".shop.test\tTRUE\t/\tTRUE\t1900000000\tsession\tok\r\n"
                                         "#HttpOnly_127.0.0.1\tFALSE\t/a\tFALSE\t0\tt\tx=y\n"
                                         "too\tfew\tfields\n"
                                         "host\tFALSE\t/\tFALSE\t0\t\tnameless\n"
                                         "last.test\tFALSE\t\tFALSE\t0\tempty\t");
    ASSERT_EQ(cookies.size(), 3u);
    EXPECT_EQ(cookies[0].domain, "shop.test");
    EXPECT_TRUE(cookies[0].includeSubdomains);
    EXPECT_TRUE(cookies[0].secure);
    EXPECT_EQ(cookies[0].expires, 1900000000);
    EXPECT_EQ(cookies[0].name + "=" + cookies[0].value, "session=ok");
    EXPECT_EQ(cookies[1].domain, "127.0.0.1");
    EXPECT_TRUE(cookies[1].httpOnly);
    EXPECT_FALSE(cookies[1].includeSubdomains);
    EXPECT_EQ(cookies[1].path, "/a");
    EXPECT_EQ(cookies[1].value, "x=y");
    EXPECT_EQ(cookies[2].path, "/");
    EXPECT_EQ(cookies[2].value, "");
    // A line written back reads as the same cookie.
    for (const Cookie& cookie : cookies) {
        const auto again = parseCookieFile(cookieFileLine(cookie));
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(cookieFileLine(again[0]), cookieFileLine(cookie));
    }
}

// Each jar's cookies go out with the fetches that are its own, to the addresses they match: the
// session's with a fetch without extras, the browser's with one that carries extras (which
// also replace the user agent and add the referer). A login of the browser never travels with
// a classic job, nor the classic jobs' cookies with the browser's fetches.
TEST(CookieJarTest, EachJarGoesWithItsOwnFetches) {
    testing::LoopbackServer server;
    server.serve("/jar/a", "body");
    server.serve("/elsewhere", "body");
    server.start();
    Cookie classic;
    classic.domain = "127.0.0.1";
    classic.path = "/jar";
    classic.name = "classic";
    classic.value = "1";
    ASSERT_EQ(addCookies({classic}), 1u);
    Cookie browser = classic;
    browser.name = "browser";
    browser.value = "2";
    ASSERT_EQ(addCookies({browser}, Jar::Browser), 1u);

    EXPECT_EQ(fetch(server.url("/jar/a")).error, FetchError::None);
    EXPECT_EQ(fetch(server.url("/elsewhere")).error, FetchError::None);
    EXPECT_EQ(fetch(server.url("/jar/a"), {"Browser/1.0", "http://127.0.0.1/item.html"}).error,
              FetchError::None);
    EXPECT_EQ(fetch(server.url("/jar/a")).error, FetchError::None);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    auto header = [](const testing::RecordedRequest& request, const char* name) {
        const auto found = request.headers.find(name);
        return found == request.headers.end() ? std::string("<none>") : found->second;
    };
    EXPECT_EQ(header(requests[0], "Cookie"), "classic=1");
    EXPECT_EQ(header(requests[1], "Cookie"), "<none>");
    EXPECT_EQ(header(requests[2], "Cookie"), "browser=2");
    EXPECT_EQ(header(requests[3], "Cookie"), "classic=1");
    EXPECT_EQ(header(requests[0], "Referer"), "<none>");
    EXPECT_EQ(header(requests[2], "Referer"), "http://127.0.0.1/item.html");
    EXPECT_EQ(header(requests[0], "User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(header(requests[2], "User-Agent"), "Browser/1.0");
}

} // namespace
} // namespace shibei::net
