// The stall rule on a clock of its own: samples at chosen moments, no network, no waiting.

#include "net/stall_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace shibei::net {
namespace {

using namespace std::chrono_literals;
using Clock = StallWatch::Clock;
using Ms = std::chrono::milliseconds;

constexpr Ms Window = 30s;
constexpr std::size_t Minimum = 1024;

// A server's pace: `bytes` every `every`, starting at `first`; and how often libcurl samples.
struct PaceCase {
    const char* name;
    std::size_t bytes;
    Ms every;
    Ms first;
    Ms sampleEvery;
    // When the watch must say stalled (first sample at or after it), or never within 5 windows.
    std::optional<Ms> stalledFrom;
    std::optional<Ms> stalledBy;
};

void PrintTo(const PaceCase& row, std::ostream* out) {
    *out << row.name;
}

class StallWatchTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(StallWatchTest, EndsOnlyWhatMovesTooLittle) {
    const PaceCase& row = GetParam();
    StallWatch watch(Window, Minimum);
    const Clock::time_point start{};
    watch.received(200); // a status line and headers before the window starts count for nothing
    watch.arm(start);

    Ms nextBytes = row.first;
    std::optional<Ms> stalledAt;
    for (Ms now = 0ms; now <= 5 * Window; now += row.sampleEvery) {
        while (row.bytes > 0 && nextBytes <= now) {
            watch.received(row.bytes);
            nextBytes += row.every;
        }
        if (watch.check(start + now)) {
            stalledAt = now;
            break;
        }
    }
    if (!row.stalledFrom) {
        EXPECT_FALSE(stalledAt) << "stalled at " << stalledAt->count() << " ms";
        return;
    }
    ASSERT_TRUE(stalledAt);
    EXPECT_GE(*stalledAt, *row.stalledFrom);
    EXPECT_LE(*stalledAt, *row.stalledBy);
    EXPECT_TRUE(watch.stalled());
    EXPECT_TRUE(watch.check(start + *stalledAt + 1ms)); // it stays ended
}

INSTANTIATE_TEST_SUITE_P(
    Paces, StallWatchTest,
    ::testing::Values(
        PaceCase{"Silence", 0, 1s, 0ms, 1s, Window, Window + 3s},
        PaceCase{"OneBytePer900Ms", 1, 900ms, 0ms, 100ms, Window, Window + 3s},
        PaceCase{"SixBytesThenSilence", 6, 1000s, 0ms, 1s, Window, Window + 3s},
        // 1,023 bytes per window is still too little.
        PaceCase{"JustUnderTheMinimum", 341, 10s, 0ms, 1s, Window, Window + 3s},
        PaceCase{"FairSteadyPace", 100, 1s, 0ms, 1s, std::nullopt, std::nullopt},
        // A burst just often enough: the last 30 s always hold one.
        PaceCase{"ABurstEvery29s", 1024, 29s, 0ms, 1s, std::nullopt, std::nullopt},
        // libcurl samples seldom, even less often than once a window: the gaps are filled.
        PaceCase{"SparseSamplesFairServer", 2000, 10s, 0ms, 13s, std::nullopt, std::nullopt},
        PaceCase{"SparseSamplesSilentServer", 0, 1s, 0ms, 45s, Window, 45s}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

TEST(StallWatchStates, WatchesOnlyWhileArmed) {
    StallWatch watch(Window, Minimum);
    const Clock::time_point start{};
    // Not armed: connecting has its own limit.
    EXPECT_FALSE(watch.check(start + 5 * Window));
    watch.arm(start + 5 * Window);
    EXPECT_FALSE(watch.check(start + 5 * Window + Window / 2));
    // A redirect to a new host: resolving, then a new connection arms the window afresh.
    watch.disarm();
    EXPECT_FALSE(watch.check(start + 7 * Window));
    watch.arm(start + 7 * Window);
    EXPECT_FALSE(watch.check(start + 7 * Window + Window / 2));
    EXPECT_TRUE(watch.check(start + 8 * Window + 2s));
}

TEST(StallWatchStates, ZeroWindowOrMinimumNeverEnds) {
    for (const auto& [window, minimum] :
         {std::pair{0ms, Minimum}, std::pair{Window, std::size_t{0}}}) {
        StallWatch watch(window, minimum);
        watch.arm(Clock::time_point{});
        EXPECT_FALSE(watch.check(Clock::time_point{} + 10 * Window));
    }
}

} // namespace
} // namespace shibei::net
