// The native name of a save and the existence test agree for any name bytes: what one run writes,
// the next run finds and skips; names that would hide a separator or end early are refused.

#include "engine/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace shibei::engine {
namespace {

namespace fs = std::filesystem;
using shibei::testing::TempDir;
using Files = std::map<std::string, std::string>;

const std::string Body = "IMAGE";

// Every regular file below folder, at any depth, by its native path below folder.
Files filesBelow(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[shibei::testing::utf8Of(fs::relative(entry.path(), folder))] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

struct NameCase {
    const char* name;
    // Below the folder, "/" standing for the separator; "\xd6\xd0" is the folder "中" there.
    std::string text;
    std::optional<std::string> native; // the file that a save leaves, or nullopt when refused
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class NativeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NativeNameTest, WrittenUnderItsNativeNameAndFoundByTheNextRun) {
    const NameCase& c = GetParam();
    TempDir folder;
    fs::create_directory(folder.path() / shibei::testing::pathOf("中"));
    text::Text path = folder.str() + "/" + c.text;
    std::replace(path.begin(), path.end(), '/', FolderSeparator);
    const text::Bytes body(Body.begin(), Body.end());

    EXPECT_FALSE(fileExists(path));
    const WriteResult written = writeWholeFile(path, body);
    if (c.native) {
        EXPECT_EQ(written.error, WriteError::None);
        EXPECT_EQ(filesBelow(folder.path()), (Files{{*c.native, Body}}));
        EXPECT_TRUE(fileExists(path)) << "the next run would fetch it again";
    } else {
        EXPECT_EQ(written.error, WriteError::NameRefused);
        EXPECT_EQ(filesBelow(folder.path()), Files{});
        EXPECT_FALSE(fileExists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NativeNameTest,
    ::testing::Values(
        NameCase{"Gb18030", "\xd6\xd0.jpg", "中.jpg"},
        NameCase{"Gb18030FourByte", "\x95\x32\x82\x36.jpg", "\xf0\xa0\x80\x80.jpg"},
        // A UTF-8 page's name: no GB18030 text, so its valid UTF-8 is kept as it is.
        NameCase{"Utf8", "\xe5\x9b\xbe.jpg", "图.jpg"},
        NameCase{"StrayLeadByte", "a\x81.jpg", "a%81.jpg"},
        NameCase{"ByteOfNoEncoding", "a\xff.jpg", "a%FF.jpg"},
        NameCase{"Mixed", "\xd6\xd0\xe5\x9b\xbe\xff.jpg", "%D6%D0图%FF.jpg"},
        NameCase{"CutUtf8AtTheEnd", "\xe5\x9b\xbe\xe5\x9b", "图%E5%9B"},
        NameCase{"Gb18030FolderUtf8Name", "\xd6\xd0/\xe5\x9b\xbe.jpg", "中/图.jpg"},
        // An overlong "/" is no UTF-8, and an escape in the name stays text: neither separates.
        NameCase{"OverlongSlash", "\xff\xc0\xaf.jpg", "%FF%C0%AF.jpg"},
        NameCase{"EscapedSlash", "a%2Fb.jpg", "a%2Fb.jpg"},
        NameCase{"ZeroByte", std::string("a\0b.jpg", 7), std::nullopt},
#ifdef _WIN32
        // Windows takes none of : * ? " < > | in a name: each is kept in its full-width form, in
        // a folder's name too; the drive's colon before them stays.
        NameCase{"CharactersWindowsRefuses", "T1q.jpg?v=1:*\"<>|",
                 "T1q.jpg\xef\xbc\x9fv=1\xef\xbc\x9a\xef\xbc\x8a\xef\xbc\x82\xef\xbc\x9c"
                 "\xef\xbc\x9e\xef\xbd\x9c"},
        NameCase{"InAFolderName", "\xd6\xd0/a?b.jpg",
                 "中/a\xef\xbc\x9f"
                 "b.jpg"},
#else
        // Linux keeps each byte of the name as it is.
        NameCase{"CharactersWindowsRefuses", "T1q.jpg?v=1:*\"<>|\\", "T1q.jpg?v=1:*\"<>|\\"},
        NameCase{"InAFolderName", "\xd6\xd0/a?b.jpg", "中/a?b.jpg"},
#endif
        NameCase{"ZeroByteInAUtf8Name", std::string("\xe5\x9b\xbe\0.jpg", 8), std::nullopt},
#ifdef _WIN32
        // Windows' separator, 0x5C, is a trail byte: the lead byte takes it into its character,
        // and the name is that character's.
        NameCase{"SeparatorAfterALeadByte", "a\x81/b.jpg",
                 "a\xe4\xb9\x97"
                 "b.jpg"}),
#else
        // The lead byte takes the "/" into its character for the Text scan, so the name holds a
        // "/" that would become a separator on the disk.
        NameCase{"SeparatorAfterALeadByte", "a\x81/b.jpg", std::nullopt}),
#endif
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    fs::path target; // below the folder
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkNameTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkNameTest, AnyEntryOfTheNameCountsAsExisting) {
    TempDir folder;
    fs::create_directory(folder.path() / "sub");
    fs::create_symlink(GetParam().target, folder.path() / "a.jpg");
    EXPECT_TRUE(fileExists(folder.str() + "/a.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkNameTest,
                         ::testing::Values(LinkCase{"Dangling", "nowhere.jpg"},
                                           LinkCase{"ToAFolder", "sub"},
                                           LinkCase{"ToItself", "a.jpg"}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace shibei::engine
