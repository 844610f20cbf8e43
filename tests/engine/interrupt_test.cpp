// Temporary files against the ends of a process: a signal that ends it mid-write leaves none
// behind, and what a SIGKILL left is swept by the next save into the folder.

#include "engine/stale_temporaries.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/temporary_names.h"
#include "process.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

namespace fs = std::filesystem;
using shibei::testing::ChildProcess;
using shibei::testing::TempDir;

// The names in folder: a temporary file's body is too long to show.
std::set<std::string> namesIn(const TempDir& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The writer caught mid-write: stopped inside the write, its temporary file in the folder.
class CaughtWriter {
public:
    CaughtWriter(const TempDir& folder, std::vector<int> ignored = {})
        : m_child(SHIBEI_INTERRUPT_WRITER_PATH, {folder.str()}, {{}, std::move(ignored), false}) {
        EXPECT_TRUE(m_child.waitForStop());
        const auto names = namesIn(folder);
        EXPECT_EQ(names.size(), 1u);
        if (!names.empty()) {
            m_temporary = *names.begin();
        }
        EXPECT_EQ(temporaryOwner(m_temporary), m_child.pid()) << m_temporary;
    }

    ChildProcess& child() { return m_child; }
    const std::string& temporary() const { return m_temporary; }

private:
    ChildProcess m_child;
    std::string m_temporary;
};

std::string describeStatus(int status) {
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "exited with " + std::to_string(WEXITSTATUS(status));
}

struct InterruptCase {
    const char* name;
    std::vector<int> ignoredFromTheStart;
    std::vector<int> sent; // in this order
    int endsBy;
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
    *out << c.name;
}

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, EndsByTheSignalAndLeavesNoTemporary) {
    const InterruptCase& c = GetParam();
    TempDir folder;
    CaughtWriter writer(folder, c.ignoredFromTheStart);
    for (const int signal : c.sent) {
        writer.child().sendSignal(signal);
    }
    // Signals wait while a process is stopped; the continued writer takes them inside its write.
    writer.child().sendSignal(SIGCONT);
    const int status = writer.child().finish();
    EXPECT_EQ(describeStatus(status), "killed by signal " + std::to_string(c.endsBy));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptTest,
    ::testing::Values(InterruptCase{"Int", {}, {SIGINT}, SIGINT},
                      InterruptCase{"Term", {}, {SIGTERM}, SIGTERM},
                      InterruptCase{"Hup", {}, {SIGHUP}, SIGHUP},
                      // Started under nohup: the hang-up passes by, a later SIGTERM still cleans.
                      InterruptCase{"HupUnderNohup", {SIGHUP}, {SIGHUP, SIGTERM}, SIGTERM}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) {
        return std::string(info.param.name);
    });

enum class Kind { File, Folder, LinkToAFile };

struct Entry {
    std::string name;
    Kind kind;
    bool swept;
};

TEST(SweepTest, RemovesOnlyTheTemporaryFilesOfGoneProcesses) {
    TempDir folder;
    TempDir elsewhere;
    elsewhere.writeFile("target.jpg", "TARGET");
    CaughtWriter writer(folder);
    writer.child().sendSignal(SIGKILL);
    ASSERT_EQ(describeStatus(writer.child().finish()), "killed by signal 9");
    const pid_t gone = writer.child().pid();
    const std::string goneText = std::to_string(gone);

    const std::vector<Entry> entries = {
        {writer.temporary(), Kind::File, true},
        {temporaryName(gone, 0, 1), Kind::File, true},
        {temporaryName(::getpid(), 0, 1), Kind::File, false}, // a live writer's
        {temporaryName(gone, 2, 3), Kind::Folder, false},
        {temporaryName(gone, 4, 5), Kind::LinkToAFile, false},
        {"image.jpg", Kind::File, false},
        {".shibei-x-1-2.part", Kind::File, false},
        {".shibei-" + goneText + "-1.part", Kind::File, false},
        {".shibei-" + goneText + "-1-2.part.jpg", Kind::File, false},
        {"shibei-" + goneText + "-1-2.part", Kind::File, false},
        {".shibei-0-1-2.part", Kind::File, false}, // PID 0 would ask the whole process group
    };
    std::set<std::string> expected;
    for (const Entry& entry : entries) {
        const fs::path path = folder.path() / entry.name;
        switch (entry.kind) {
        case Kind::File:
            if (!fs::exists(path)) {
                folder.writeFile(entry.name, "PART");
            }
            break;
        case Kind::Folder:
            fs::create_directory(path);
            break;
        case Kind::LinkToAFile:
            fs::create_symlink(elsewhere.path() / "target.jpg", path);
            break;
        }
        if (!entry.swept) {
            expected.insert(entry.name);
        }
    }

    sweepStaleTemporaries(folder.str());

    EXPECT_EQ(namesIn(folder), expected);
    EXPECT_EQ(elsewhere.contents(), (std::map<std::string, std::string>{{"target.jpg", "TARGET"}}));
}

// A run killed mid-picture leaves its temporary in a role folder of an item folder: the next run
// into the folder sweeps the item folders and their role folders too, never deeper, never
// through a link, and never what a live process writes.
TEST(SweepTest, ReachesTheItemFoldersAndTheirRoleFolders) {
    TempDir folder;
    TempDir elsewhere;
    CaughtWriter writer(folder);
    writer.child().sendSignal(SIGKILL);
    ASSERT_EQ(describeStatus(writer.child().finish()), "killed by signal 9");
    const std::string stale = temporaryName(writer.child().pid(), 7, 8);
    const std::string live = temporaryName(::getpid(), 7, 8);
    for (const char* made : {"item/主图/deeper", "other item"}) {
        fs::create_directories(folder.path() / shibei::testing::pathOf(made));
    }
    fs::create_directory_symlink(elsewhere.path(), folder.path() / "linked");
    elsewhere.writeFile(stale, "PART");
    const std::vector<std::pair<std::string, bool>> files = {
        {"item/" + stale, true},
        {"item/主图/" + stale, true},
        {"item/主图/" + live, false},
        {"item/主图/01.jpg", false},
        {"item/主图/deeper/" + stale, false},
        {"other item/" + stale, true},
    };
    std::set<std::string> expected = {"item", "item/主图", "item/主图/deeper", "linked",
                                      "other item"};
    for (const auto& [path, swept] : files) {
        folder.writeFile(path, "PART");
        if (!swept) {
            expected.insert(path);
        }
    }

    sweepStaleTemporariesBelow(folder.str());

    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        // By its text: fs::relative would resolve the link.
        left.insert(entry.path().string().substr(folder.path().string().size() + 1));
    }
    EXPECT_EQ(left, expected);
    EXPECT_EQ(elsewhere.contents(), (std::map<std::string, std::string>{{stale, "PART"}}));
}

} // namespace
} // namespace shibei::engine
