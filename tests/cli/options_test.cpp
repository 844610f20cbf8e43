// The option parser itself: values whose effect no run shows without a clock (--wait), and the
// argument after a bare --profile: the profile's folder where it can be no address, left to be an
// address where it is one, and a usage error that names --profile=DIR where it could be either.
// Parsed only: nothing is made or fetched.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "temp_dir.h"

namespace shibei::cli {
namespace {

using shibei::testing::TempDir;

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

const std::string Address = "http://127.0.0.1:9/item.htm?id=1";

struct ProfileCase {
    const char* name;
    std::vector<std::string> arguments; // "{tmp}" stands for a fresh folder
    std::string folder;                 // the profile's folder, "" for the window's own
    std::vector<std::string> addresses;
    std::string error; // a part of the usage error, or "" when the options parse
};

void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.name;
}

std::string withFolder(std::string text, const std::string& folder) {
    const std::string mark = "{tmp}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), folder);
    }
    return text;
}

class ProfileOptionTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileOptionTest, TakesItsFolderOnlyWhereItCannotBeAnAddress) {
    if (!renderBuiltIn()) {
        GTEST_SKIP() << "--profile needs --render, which this build has not";
    }
    const ProfileCase& c = GetParam();
    TempDir tmp;
    tmp.writeFile("file", "not a folder");
    std::vector<std::string> arguments{"--render"};
    for (const std::string& argument : c.arguments) {
        arguments.push_back(withFolder(argument, tmp.str()));
    }

    const ParseResult parsed = parseOptions(arguments);

    if (!c.error.empty()) {
        const auto* usage = std::get_if<UsageError>(&parsed);
        ASSERT_NE(usage, nullptr);
        EXPECT_NE(usage->message.find(withFolder(c.error, tmp.str())), std::string::npos)
            << usage->message;
        return;
    }
    const auto* options = std::get_if<Options>(&parsed);
    ASSERT_NE(options, nullptr) << std::get<UsageError>(parsed).message;
    EXPECT_TRUE(options->useProfile);
    EXPECT_EQ(options->profileFolder, withFolder(c.folder, tmp.str()));
    EXPECT_EQ(options->addresses, c.addresses);
    EXPECT_TRUE(tmp.contents().count("new") == 0) << "parsing made the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProfileOptionTest,
    ::testing::Values(
        // A folder not made yet, with a space or with "=": its folder, made as the run starts.
        ProfileCase{"WordNotMadeYet", {"--profile", "newprof", Address}, "newprof", {Address}, ""},
        ProfileCase{
            "PathNotMadeYet", {"--profile", "{tmp}/new", Address}, "{tmp}/new", {Address}, ""},
        ProfileCase{"Joined", {"--profile={tmp}/new", Address}, "{tmp}/new", {Address}, ""},
        ProfileCase{
            "JoinedDottedName", {"--profile=my.profile", Address}, "my.profile", {Address}, ""},
        ProfileCase{"ExistingFolder", {"--profile", "{tmp}", Address}, "{tmp}", {Address}, ""},
        // An address, an option or nothing after it: the window's profile.
        ProfileCase{"AddressNext", {"--profile", Address}, "", {Address}, ""},
        ProfileCase{"HttpsAddressNext",
                    {"--profile", "https://shop.example/list"},
                    "",
                    {"https://shop.example/list"},
                    ""},
        ProfileCase{"OptionNext", {"--profile", "--pages", "2", Address}, "", {Address}, ""},
        ProfileCase{"NothingNext", {Address, "--profile"}, "", {Address}, ""},
        // An address without its scheme, or a folder named like one: not guessed.
        ProfileCase{"HostWithPath",
                    {"--profile", "shop.example/list", Address},
                    "",
                    {},
                    "Write --profile=shop.example/list"},
        ProfileCase{"DottedWord",
                    {"--profile", "my.profile", Address},
                    "",
                    {},
                    "Write --profile=my.profile"},
        ProfileCase{"HostAndPort",
                    {"--profile", "127.0.0.1:8080/a.jpg", Address},
                    "",
                    {},
                    "a folder or an address?"},
        ProfileCase{"JoinedEmpty", {"--profile=", Address}, "", {}, "--profile= needs a folder"},
        ProfileCase{
            "AFile", {"--profile", "{tmp}/file", Address}, "", {}, "not a folder: {tmp}/file"},
        ProfileCase{"ParentMissing",
                    {"--profile", "{tmp}/none/prof", Address},
                    "",
                    {},
                    "does not exist: {tmp}/none/prof"}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace shibei::cli
