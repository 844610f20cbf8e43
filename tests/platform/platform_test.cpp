// The platform layer's own promises, checked on each platform the same way: the names that it
// takes, paths past Windows' old limit of 260 characters, a file put under its name at once, and
// which processes are gone.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "temp_dir.h"

namespace shibei::platform {
namespace {

#ifdef _WIN32
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

struct NameCase {
    const char* name;
    std::string path;
    bool takenByWindows; // POSIX takes every name
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class NamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamesTest, EveryNameOfThePathIsOneThePlatformHolds) {
    const NameCase& c = GetParam();
    EXPECT_EQ(namesAllowed(c.path), !OnWindows || c.takenByWindows) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NamesTest,
    ::testing::Values(
        NameCase{"Drive", "C:\\shop\\a.jpg", true},
        NameCase{"ForwardSlashes", "C:/shop/a.jpg", true},
        NameCase{"Share", "\\\\server\\share\\a.jpg", true},
        NameCase{"LongForm", "\\\\?\\C:\\shop\\a.jpg", true},
        NameCase{"LongFormShare", "\\\\?\\UNC\\server\\share\\a.jpg", true},
        NameCase{"DotsOfARelativePath", "..\\shop\\.\\a.jpg", true},
        NameCase{"Chinese", "C:\\\xe5\xba\x97\\\xe4\xb8\xad\xe6\x96\x87.jpg", true},
        NameCase{"NotADevice", "C:\\shop\\console.jpg", true},
        NameCase{"NoSuchDevice", "com10.jpg", true}, NameCase{"InnerDot", "a.b.jpg", true},
        // An alternate data stream of "a", not a file of that name.
        NameCase{"Colon", "C:\\shop\\a:b.jpg", false}, NameCase{"Question", "a?.jpg", false},
        NameCase{"Star", "a*.jpg", false}, NameCase{"Quote", "a\".jpg", false},
        NameCase{"Angles", "a<b>.jpg", false}, NameCase{"Bar", "a|b.jpg", false},
        NameCase{"Control", "a\x01.jpg", false}, NameCase{"Device", "CON", false},
        NameCase{"DeviceWithAnExtension", "C:\\shop\\nul.jpg", false},
        NameCase{"DeviceSpaceExtension", "aux .jpg", false},
        NameCase{"DeviceAsAFolder", "C:\\Lpt1\\a.jpg", false},
        // Windows would drop the dot or the space, and so name another file.
        NameCase{"TrailingDot", "C:\\shop\\a.", false}, NameCase{"TrailingSpace", "a.jpg ", false},
        NameCase{"FolderWithATrailingDot", "C:\\shop.\\a.jpg", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct KeptCase {
    const char* name;
    std::string path;
    std::string keptByWindows; // POSIX keeps every path as it is
};

void PrintTo(const KeptCase& c, std::ostream* out) {
    *out << c.name;
}

class KeptPathTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptPathTest, WindowsKeepsTheNamesItRefusesInFullWidthAndTheRootAsItIs) {
    const KeptCase& c = GetParam();
    const std::string kept = keptPathOf(c.path);
    EXPECT_EQ(kept, OnWindows ? c.keptByWindows : c.path);
    EXPECT_TRUE(namesAllowed(kept)) << kept;
}

// ？ ： ＊ ＂ ＜ ＞ ｜ ＼ in UTF-8.
const std::string Question = "\xef\xbc\x9f";
const std::string Colon = "\xef\xbc\x9a";

INSTANTIATE_TEST_SUITE_P(
    Paths, KeptPathTest,
    ::testing::Values(
        KeptCase{"Drive", "C:\\shop\\T1q.jpg?v=1", "C:\\shop\\T1q.jpg" + Question + "v=1"},
        KeptCase{"LongForm", "\\\\?\\C:\\shop\\a:b.jpg", "\\\\?\\C:\\shop\\a" + Colon + "b.jpg"},
        KeptCase{"Share", "\\\\server\\share\\a?\\b?",
                 "\\\\server\\share\\a" + Question + "\\b" + Question},
        KeptCase{"ForwardSlashes", "C:/shop/\"*<>|.jpg",
                 "C:/shop/\xef\xbc\x82\xef\xbc\x8a\xef\xbc\x9c\xef\xbc\x9e\xef\xbd\x9c.jpg"},
        KeptCase{"Relative", "shop\\a.jpg", "shop\\a.jpg"}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

TEST(WindowsNamesTest, DevicesAndBytes) {
    for (const char* device : {"CON", "con", "Prn.txt", "AUX", "nul.tar.gz", "COM1", "lpt9 .jpg"}) {
        EXPECT_TRUE(isWindowsDeviceName(device)) << device;
    }
    for (const char* name : {"CONSOLE", "COM0", "COM10", "LPT", "xNUL", ".con", "a"}) {
        EXPECT_FALSE(isWindowsDeviceName(name)) << name;
    }
    for (const char byte : std::string("<>:\"/\\|?*\x01\x1f")) {
        EXPECT_TRUE(refusedByWindows(byte)) << static_cast<int>(byte);
    }
    for (const char byte : std::string("a.- _%~\x7f\xd6")) {
        EXPECT_FALSE(refusedByWindows(byte)) << static_cast<int>(byte);
    }
    // Each refused character but the separator "/" and the controls has a full-width form.
    EXPECT_EQ(fullWidthNameOf("\\:*?\"<>|/\x01a\xe4\xb8\xad"),
              "\xef\xbc\xbc\xef\xbc\x9a\xef\xbc\x8a\xef\xbc\x9f\xef\xbc\x82\xef\xbc\x9c\xef\xbc\x9e"
              "\xef\xbd\x9c/\x01a\xe4\xb8\xad");
}

// Six folders of 60 characters: past 260 characters on any system's temporary folder.
TEST(LongPathTest, WrittenFoundReadAndSweptPastTheOldLimit) {
    testing::TempDir folder;
    std::string deep = folder.str();
    for (char letter = 'a'; letter < 'g'; ++letter) {
        deep += Separator + std::string(60, letter);
    }
    ASSERT_TRUE(makeFolders(deep));
    ASSERT_TRUE(isFolder(deep));
    const std::string image = deep + Separator + "\xe4\xb8\xad\xe6\x96\x87.jpg"; // 中文.jpg
    const std::string part = deep + Separator + ".part";
    {
        NewFile file;
        ASSERT_EQ(file.create(part), FileError::None);
        ASSERT_EQ(file.write("HALF", 4), FileError::None);
        ASSERT_EQ(file.truncate(), FileError::None);
        ASSERT_EQ(file.write("IMAGE", 5), FileError::None);
        ASSERT_EQ(file.flushAndClose(), FileError::None);
    }
    ASSERT_EQ(replaceFile(part, image), FileError::None);
    EXPECT_TRUE(entryExists(image));
    EXPECT_FALSE(entryExists(part));
    EXPECT_TRUE(isReadableFile(image));
    EXPECT_EQ(readFile(image, 5), (std::vector<char>{'I', 'M', 'A', 'G', 'E'}));
    EXPECT_EQ(readFile(image, 4), std::nullopt) << "larger than allowed";

    NewFile stale;
    ASSERT_EQ(stale.create(part), FileError::None);
    stale.close();
    removeFilesIn(deep, [](std::string_view name) { return name == ".part"; });
    EXPECT_FALSE(entryExists(part));
    EXPECT_TRUE(entryExists(image));
}

TEST(FileTest, CreatedNewAndPutUnderANameAtOnce) {
    testing::TempDir folder;
    const std::string first = folder.str() + Separator + "a.jpg";
    const std::string second = folder.str() + Separator + "b.jpg";
    NewFile file;
    ASSERT_EQ(file.create(first), FileError::None);
    ASSERT_EQ(file.write("A", 1), FileError::None);
    ASSERT_EQ(file.flushAndClose(), FileError::None);
    EXPECT_EQ(NewFile().create(first), FileError::Exists);

    NewFile other;
    ASSERT_EQ(other.create(second), FileError::None);
    ASSERT_EQ(other.write("B", 1), FileError::None);
    ASSERT_EQ(other.flushAndClose(), FileError::None);
    ASSERT_EQ(replaceFile(second, first), FileError::None); // over the earlier file
    EXPECT_EQ(readFile(first, 10), std::vector<char>{'B'});
    EXPECT_FALSE(entryExists(second));

    ASSERT_TRUE(makeFolders(folder.str() + Separator + "dir"));
    EXPECT_EQ(replaceFile(first, folder.str() + Separator + "dir"), FileError::NameRefused);
    EXPECT_EQ(NewFile().create(folder.str() + Separator + "missing" + Separator + "a.jpg"),
              FileError::FolderNotWritable);
}

TEST(ProcessTest, OnlyAProcessThatHasEndedIsGone) {
    EXPECT_FALSE(processIsGone(currentProcessId()));
    const auto ended = testing::endedProcessId();
    ASSERT_GT(ended, 0);
    EXPECT_TRUE(processIsGone(static_cast<ProcessId>(ended)));
}

} // namespace
} // namespace shibei::platform
