// The option parser itself, for values whose effect no run shows without a clock: --wait.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <variant>

namespace shibei::cli {

TEST(OptionsTest, WaitTakesSecondsWithDecimals) {
    struct Row {
        const char* value;
        double seconds; // < 0: refused
    } const rows[] = {
        {"0", 0},         {"2", 2},    {"0.5", 0.5},  {"1.25", 1.25}, {"3600", 3600},
        {"0.001", 0.001}, {"-1", -1},  {"abc", -1},   {"", -1},       {"1e3", -1},
        {".5", -1},       {"2.", -1},  {"1.2.3", -1}, {"0x10", -1},   {"3600.001", -1},
        {"0.0001", -1},   {"nan", -1}, {"inf", -1},   {" 2", -1},
    };
    for (const Row& row : rows) {
        const ParseResult parsed =
            parseOptions({"--wait", row.value, "http://127.0.0.1:9/item/700201.html"});
        const auto* options = std::get_if<Options>(&parsed);
        if (row.seconds < 0) {
            EXPECT_TRUE(std::holds_alternative<UsageError>(parsed)) << row.value;
            continue;
        }
        ASSERT_NE(options, nullptr) << row.value;
        EXPECT_DOUBLE_EQ(options->waitSeconds, row.seconds) << row.value;
    }
    const auto joined = parseOptions({"--wait=0.75", "http://127.0.0.1:9/item/700201.html"});
    ASSERT_TRUE(std::holds_alternative<Options>(joined));
    EXPECT_DOUBLE_EQ(std::get<Options>(joined).waitSeconds, 0.75);
}

} // namespace shibei::cli
