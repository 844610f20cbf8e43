// The spacing of one host's pages: every gap drawn lies between half and one and a half times
// the wait, the gaps are not one fixed beat, and a host's wait never holds another host.

#include "engine/host_pace.h"

#include <gtest/gtest.h>

#include <set>

namespace shibei::engine {

// By these rows the fraction maps linearly onto the range: a 2 s wait gives 1000 ms at 0, 2000 at
// 0.5 and 3000 at 1.
TEST(HostPaceTest, GapsLieBetweenHalfAndOneAndAHalfTimesTheWait) {
    EXPECT_EQ(HostPace::gapMs(2.0, 0.0), 1000);
    EXPECT_EQ(HostPace::gapMs(2.0, 0.5), 2000);
    EXPECT_EQ(HostPace::gapMs(2.0, 1.0), 3000);
    EXPECT_EQ(HostPace::gapMs(0.25, 0.0), 125);

    for (const double seconds : {0.1, 1.5, 30.0}) {
        HostPace pace(seconds, 7);
        std::set<std::int64_t> gaps;
        std::int64_t now = 0;
        for (int page = 0; page < 500; ++page) {
            pace.started("shop.test", now);
            const std::int64_t gap = pace.waitMs("shop.test", now);
            ASSERT_GE(gap, HostPace::gapMs(seconds, 0.0)) << seconds;
            ASSERT_LE(gap, HostPace::gapMs(seconds, 1.0)) << seconds;
            gaps.insert(gap);
            // Moving the clock by exactly the gap drawn starts the next page as soon as the pace
            // allows.
            now += gap;
        }
        // More than 20 distinct gaps out of 500 shows each gap is drawn anew, not one fixed value.
        EXPECT_GT(gaps.size(), 20u) << seconds;
    }
}

TEST(HostPaceTest, OneHostsWaitHoldsNoOtherHost) {
    HostPace pace(5, 1);
    EXPECT_EQ(pace.waitMs("a.test", 0), 0);
    pace.started("a.test", 1000);
    // Right after a start at least half of the 5 s wait remains.
    EXPECT_GE(pace.waitMs("a.test", 1000), 2500);
    EXPECT_EQ(pace.waitMs("b.test", 1000), 0);
    // 7500 ms is one and a half times the wait, past the longest gap, so nothing is left.
    EXPECT_EQ(pace.waitMs("a.test", 1000 + 7500), 0);

    HostPace none(0, 1);
    none.started("a.test", 1000);
    // A zero wait never holds a host, even right after its start.
    EXPECT_EQ(none.waitMs("a.test", 1000), 0);
}

TEST(HostPaceTest, HostOfAnAddress) {
    struct Row {
        const char* address;
        const char* host;
    } const rows[] = {
        {"https://Item.Shop.test/item.htm?id=1", "item.shop.test"},
        {"http://127.0.0.1:8080/i/700201.html", "127.0.0.1:8080"},
        {"http://user@shop.test?x=1", "shop.test"},
        {"HTTP://shop.test#top", "shop.test"},
        {"ftp://shop.test/a", ""},
        {"shop.test/item.htm", ""},
    };
    // The host is lowercased and keeps its port but loses user, query and fragment; a scheme other
    // than http or https, or none, gives an empty host.
    for (const Row& row : rows) {
        EXPECT_EQ(hostOfAddress(row.address), row.host) << row.address;
    }
}

} // namespace shibei::engine
