// Links whose file names the file system cannot or should not take, and folders that cannot take
// a file. Whatever the link or the folder: nothing is written outside the folder, a failed write
// leaves no file (and no temporary one), and the job goes on with its next link.

#include "engine/link_saver.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/item_job.h"
#include "engine/item_plan.h"
#include "engine/page_job.h"
#include "loopback_server.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

namespace fs = std::filesystem;
using shibei::testing::LoopbackServer;
using shibei::testing::RecordingView;
using shibei::testing::TempDir;
using Files = std::map<std::string, std::string>;

// Begins as a JPEG does, so the job writes it.
const std::string ImageBody = "\xff\xd8\xff"
                              "IMAGE";

// Every entry under folder, at any depth, by its path below folder; a folder's value is "<dir>".
// Empty when folder is missing or is not a folder.
Files tree(const fs::path& folder) {
    Files files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_directory()) {
            files[name] = "<dir>";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// A tmpfs mounted over a folder for the life of the object; needs root (CI runs as root).
class TmpfsMount {
public:
    TmpfsMount(const fs::path& at, unsigned long flags, const std::string& options)
        : m_at(at), m_mounted(::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) == 0) {}
    ~TmpfsMount() {
        if (m_mounted) {
            ::umount2(m_at.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_mounted; }

private:
    fs::path m_at;
    bool m_mounted;
};

// A server that answers every path with an image (a big one when the path says so), and the item
// page /item.htm that names /img/big.jpg and then /img/small.jpg; a folder "images" inside a
// parent that the test watches as a whole.
class HostileTest : public ::testing::Test {
protected:
    HostileTest() {
        server.server().set_keep_alive_max_count(1);
        server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& r) {
            if (request.path == "/item.htm") {
                r.set_content("<img src=\"" + server.url("/img/big.jpg") + "\"><img src=\"" +
                                  server.url("/img/small.jpg") + "\">",
                              "text/html");
            } else if (request.path.find("big") != std::string::npos) {
                r.set_content("\xff\xd8\xff" + std::string(256 * 1024, 'B'), "image/jpeg");
            } else {
                r.set_content(ImageBody, "image/jpeg");
            }
        });
        server.start();
        fs::create_directory(root.path() / "images");
        view.folder = (root.path() / "images").string();
    }

    LoopbackServer server;
    TempDir root;
    RecordingView view;
};

struct NameCase {
    const char* name;
    std::string lastPiece;              // what follows "/img/" in the link
    std::string outcome;                // as RecordingView::describe words it
    bool fetched;                       // found absent and not refused before its fetch
    std::optional<std::string> savedAs; // the file that it leaves in the folder, if any
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileNameTest : public HostileTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HostileNameTest, LeavesNothingButItsOwnFileInTheFolderAndTheJobGoesOn) {
    const NameCase& c = GetParam();
    const std::string hostile = server.url("/img/" + c.lastPiece);
    const std::string next = server.url("/img/next.jpg");
    LinkSaver saver(view, JobKind::Page);
    saver.saveLink(hostile);
    saver.saveLink(next);

    EXPECT_EQ(view.imageList(), hostile + "\r\n" + next + "\r\n");
    EXPECT_EQ(view.callsOf("ended"), (std::vector<std::string>{"ended " + hostile + " " + c.outcome,
                                                               "ended " + next + " saved"}));
    if (!c.fetched) {
        EXPECT_EQ(server.targets(), std::vector<std::string>{"/img/next.jpg"});
    }
    Files expected = {{"images", "<dir>"}, {"images/next.jpg", ImageBody}};
    if (c.savedAs) {
        expected["images/" + *c.savedAs] = ImageBody;
    }
    // The whole tree under the folder's parent: nothing beside the folder, nothing below it but
    // the files, no temporary file.
    EXPECT_EQ(tree(root.path()), expected);
}

const std::string TooLong(256, 'n');
const std::string Longest(255, 'n');

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(
        // These name the folder or its parent, which exist: skipped like any existing file.
        NameCase{"Empty", "/", "already there", false, std::nullopt},
        NameCase{"Dot", ".", "already there", false, std::nullopt},
        NameCase{"DotDot", "..", "already there", false, std::nullopt},
        NameCase{"LongerThanTheFileSystemTakes", TooLong, "failed: name refused", true,
                 std::nullopt},
        NameCase{"LongestTheFileSystemTakes", Longest, "saved", true, Longest},
        // Only "/" separates folders here; a backslash is a byte of the name.
        NameCase{"Backslash", "a\\b.jpg", "saved", true, "a\\b.jpg"},
        // The address cannot be sent, so nothing is fetched or written.
        NameCase{"ControlByte",
                 "a\x01"
                 "b.jpg",
                 "failed: bad address", false, std::nullopt},
        // Never decoded: the escapes stay in the name, and %2F is no separator.
        NameCase{"PercentEscapes", "a%2Fb%2e%2e.jpg", "saved", true, "a%2Fb%2e%2e.jpg"},
        NameCase{"PercentDotDot", "%2e%2e", "saved", true, "%2e%2e"},
        NameCase{"DotDotInsideTheAddress", "../../up.jpg", "saved", true, "up.jpg"},
        NameCase{"SlashesInTheQuery", "x.jpg?to=/../y", "saved", true, "y"},
        // The query is part of the name, and Linux keeps every byte of it.
        NameCase{"QueryInTheName", "T1q.jpg?v=1", "saved", true, "T1q.jpg?v=1"},
        // A page must not plant dotfiles.
        NameCase{"Dotfile", ".bashrc", "failed: hidden name", false, std::nullopt},
        // 0x81 takes the "/" after it into one character, so this is one name holding a slash
        // byte, and a hidden one: never fetched, never written.
        NameCase{"SlashAsSecondByte", "..\x81/escape.jpg", "failed: hidden name", false,
                 std::nullopt},
        // No GB18030 text: saved under a name that shows its bytes.
        NameCase{"NotGb18030", "a\xff.jpg", "saved", true, "a%FF.jpg"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A folder that cannot take a file: a page job whose page names two images lists both, writes
// neither, says why, and reaches its end. The full disk refuses the big image and
// then takes the small one.
enum class FolderKind { Missing, IsAFile, ReadOnly, FullDisk };

const std::string NotWritable = "failed: folder not writable";

struct FolderCase {
    const char* name;
    FolderKind kind;
    Files after;                   // the tree under the parent once the job has ended
    std::vector<std::string> ends; // the outcomes of big.jpg and small.jpg
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderTest : public HostileTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderTest, FailedWritesLeaveNothingAndTheJobEnds) {
    const FolderCase& c = GetParam();
    fs::remove(root.path() / "images");
    const fs::path folder = root.path() / c.name;
    const bool asRoot = ::geteuid() == 0;
    std::optional<TmpfsMount> mount;
    switch (c.kind) {
    case FolderKind::Missing:
        break;
    case FolderKind::IsAFile:
        root.writeFile(c.name, "OLD");
        break;
    case FolderKind::ReadOnly:
        fs::create_directory(folder);
        // Root writes through permission bits, so root gets a read-only file system instead.
        if (asRoot) {
            mount.emplace(folder, MS_RDONLY, "size=64k");
            if (!mount->mounted()) {
                GTEST_SKIP() << "root, and no tmpfs can be mounted here";
            }
        } else {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        break;
    case FolderKind::FullDisk:
        fs::create_directory(folder);
        if (!asRoot) {
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        }
        mount.emplace(folder, 0, "size=128k");
        if (!mount->mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        break;
    }
    view.folder = folder.string();
    view.address = server.url("/item.htm");

    pageJob(view);

    EXPECT_EQ(view.imageList(),
              server.url("/img/big.jpg") + "\r\n" + server.url("/img/small.jpg") + "\r\n");
    EXPECT_EQ(
        view.callsOf("ended"),
        (std::vector<std::string>{"ended " + server.url("/img/big.jpg") + " " + c.ends[0],
                                  "ended " + server.url("/img/small.jpg") + " " + c.ends[1]}));
    EXPECT_EQ(view.calls().back().rfind("jobFinished", 0), 0u);
    EXPECT_EQ(tree(root.path()), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderTest,
    ::testing::Values(
        FolderCase{"Missing", FolderKind::Missing, {}, {NotWritable, NotWritable}},
        FolderCase{
            "IsAFile", FolderKind::IsAFile, {{"IsAFile", "OLD"}}, {NotWritable, NotWritable}},
        FolderCase{
            "ReadOnly", FolderKind::ReadOnly, {{"ReadOnly", "<dir>"}}, {NotWritable, NotWritable}},
        FolderCase{"FullDisk",
                   FolderKind::FullDisk,
                   {{"FullDisk", "<dir>"}, {"FullDisk/small.jpg", ImageBody}},
                   {"failed: disk full", "saved"}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// item.json on a disk that the item's pictures filled: the pictures stand, no record and no
// temporary is left, and the job gives the reason to its front end.
TEST_F(HostileTest, ARecordThatCannotBeWrittenIsToldOf) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const fs::path folder = root.path() / "images";
    TmpfsMount mount(folder, 0, "size=64k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    // All of the disk but one page: the picture takes it, and nothing is left for the record.
    std::ofstream(folder / "filler", std::ios::binary) << std::string(60 * 1024, 'F');
    RenderedItem item;
    item.address = server.url("/item.htm");
    item.id = "42";
    item.title = "cup";
    RenderedLink link;
    link.address = server.url("/img/small.jpg");
    link.group = ImageGroup::Main;
    link.width = link.height = 400;
    item.links.push_back(link);

    const ItemSaved saved = itemJob(view, item, planItem(item, {}), {});

    EXPECT_EQ(saved.counts.saved, 1);
    EXPECT_EQ(saved.recordFailure, "disk full");
    Files left = tree(folder);
    EXPECT_EQ(left["filler"].size(), 60u * 1024);
    left.erase("filler");
    EXPECT_EQ(
        left,
        (Files{{"42 cup", "<dir>"}, {"42 cup/主图", "<dir>"}, {"42 cup/主图/01.jpg", ImageBody}}));
}

} // namespace
} // namespace shibei::engine
