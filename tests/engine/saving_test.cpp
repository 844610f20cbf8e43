#include "engine/saving.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/captions.h"
#include "engine/files.h"
#include "loopback_server.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using testing::LoopbackServer;
using testing::RecordingView;
using testing::TempDir;
using Calls = std::vector<std::string>;

const std::string Busy(BusyCaption);
const std::string Idle(IdleCaption);
// "新下载：1个文件" in GB18030.
const std::string CounterOne = "\xd0\xc2\xcf\xc2\xd4\xd8\xa3\xba"
                               "1"
                               "\xb8\xf6\xce\xc4\xbc\xfe";

class SavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.serve("/img/a.jpg", "JPEG-A");
        server.serve("/img/b.jpg", "JPEG-B");
        server.serve("/img/empty.jpg", "");
        server.serve("/dir/", "DIR-INDEX");
        server.server().Get("/img/cut.jpg", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes and sends 3: the connection closes midway.
            res.set_content_provider(1000, "image/jpeg",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write("abc", 3);
                                         return false;
                                     });
        });
        server.start();
        view.folder = folder.str();
    }

    LoopbackServer server;
    TempDir folder;
    RecordingView view;
};

TEST_F(SavingTest, SingleImageJobWritesInOrder) {
    view.address = server.url("/img/a.jpg");
    singleImageJob(view);

    const Calls expected = {
        "setButtonCaption " + Busy,
        "setProgressPosition 50",
        "addressText",
        "appendImageList " + view.address,
        "folderText",
        "setCounterText " + CounterOne,
        "setProgressPosition 100",
        "setButtonCaption " + Idle,
    };
    EXPECT_EQ(view.calls(), expected);
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{{"a.jpg", "JPEG-A"}}));
}

TEST_F(SavingTest, SingleImageJobRemovesWebpSuffixEverywhere) {
    view.address = server.url("/img/_.webpa.jpg_.webp");
    singleImageJob(view);
    EXPECT_EQ(view.imageList(), server.url("/img/a.jpg"));
    EXPECT_EQ(server.targets(), Calls{"/img/a.jpg"});
    EXPECT_EQ(folder.contents().at("a.jpg"), "JPEG-A");
}

TEST_F(SavingTest, SingleImageJobSkipsExistingFileAndRunsAddressesTogether) {
    folder.writeFile("a.jpg", "OLD");
    view.address = server.url("/img/a.jpg");
    singleImageJob(view);
    view.address = server.url("/img/b.jpg");
    singleImageJob(view);

    EXPECT_EQ(folder.contents().at("a.jpg"), "OLD");
    EXPECT_EQ(folder.contents().at("b.jpg"), "JPEG-B");
    EXPECT_EQ(server.targets(), Calls{"/img/b.jpg"});
    // Two single images in a row stand on one line of the list.
    EXPECT_EQ(view.imageList(), server.url("/img/a.jpg") + server.url("/img/b.jpg"));
    EXPECT_EQ(view.callsOf("setCounterText").size(), 1u);
}

TEST_F(SavingTest, SingleImageJobWithoutAFileNameStillEnds) {
    view.address = "_.webp";
    singleImageJob(view);
    const Calls expected = {
        "setButtonCaption " + Busy, "setProgressPosition 50",  "addressText",
        "appendImageList ",         "setProgressPosition 100", "setButtonCaption " + Idle};
    EXPECT_EQ(view.calls(), expected);
    EXPECT_TRUE(folder.contents().empty());
}

TEST_F(SavingTest, SaveLinkCountsAbsentLinksBeforeFetching) {
    folder.writeFile("a.jpg", "OLD");
    std::filesystem::create_directory(folder.path() / "b.jpg"); // a folder counts as existing
    SaveState state;
    const Calls links = {"/img/a.jpg", "/img/b.jpg", "/img/empty.jpg", "/dir/", "/img/cut.jpg"};
    for (const auto& link : links) {
        saveLink(view, server.url(link), state);
    }

    EXPECT_EQ(state.count, 3);
    EXPECT_EQ(view.callsOf("setCounterText").back(), "setCounterText " + counterText(3));
    EXPECT_EQ(server.targets(), (Calls{"/img/empty.jpg", "/dir/", "/img/cut.jpg"}));
    // A whole empty response makes an empty file; a link ending in "/" is named by the piece
    // before it; a cut-off body leaves no file at all.
    const std::map<std::string, std::string> expected = {
        {"a.jpg", "OLD"}, {"b.jpg", "<dir>"}, {"empty.jpg", ""}, {"dir", "DIR-INDEX"}};
    EXPECT_EQ(folder.contents(), expected);
    std::string listed;
    for (const auto& link : links) {
        listed += server.url(link) + "\r\n";
    }
    EXPECT_EQ(view.imageList(), listed);

    // The empty file now exists: the next save of that link fetches nothing.
    server.clearRequests();
    saveLink(view, server.url("/img/empty.jpg"), state);
    EXPECT_TRUE(server.targets().empty());
    EXPECT_EQ(state.count, 3);
}

TEST_F(SavingTest, SaveLinkReadsTheFolderForEveryLink) {
    TempDir second;
    SaveState state;
    view.onRead = [&](const std::string& read) {
        if (read == "folderText") {
            view.folder = second.str() + "/"; // already ends in a separator
        }
    };
    saveLink(view, server.url("/img/a.jpg"), state);
    saveLink(view, server.url("/img/b.jpg"), state);
    EXPECT_EQ(folder.contents().size(), 1u);
    EXPECT_EQ(second.contents(), (std::map<std::string, std::string>{{"b.jpg", "JPEG-B"}}));
}

TEST(FilesTest, FolderSeparatorAndFileName) {
    EXPECT_EQ(folderWithSeparator("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(folderWithSeparator("/tmp/x/"), "/tmp/x/");
    EXPECT_EQ(folderWithSeparator(""), "/");
    EXPECT_EQ(fileNameOf("http://h/img/c.jpg"), "c.jpg");
    EXPECT_EQ(fileNameOf("http://h/dir/"), "dir");
    EXPECT_EQ(fileNameOf("http://h/dir//"), "");
    EXPECT_EQ(fileNameOf(""), std::nullopt);
}

TEST(FilesTest, ExistenceIsExactAndWritesAreWhole) {
    TempDir folder;
    const text::Text base = folder.str() + "/";
    EXPECT_TRUE(writeWholeFile(base + "a.jpg", {'x', 'y'}));
    EXPECT_TRUE(fileExists(base + "a.jpg"));
    EXPECT_FALSE(fileExists(base + "*.jpg")); // no wildcards
    EXPECT_FALSE(fileExists(base + "a.jp?"));
    EXPECT_TRUE(fileExists(folder.str()));
    EXPECT_FALSE(writeWholeFile("", {'x'}));
    EXPECT_FALSE(writeWholeFile(base + "missing/a.jpg", {'x'}));
    EXPECT_TRUE(writeWholeFile(base + "a.jpg", {'z'})); // replaced
    // Chinese names are written as the platform's UTF-8.
    EXPECT_TRUE(writeWholeFile(base + "\xd6\xd0.jpg", {'c'}));
    const std::map<std::string, std::string> expected = {{"a.jpg", "z"}, {"中.jpg", "c"}};
    EXPECT_EQ(folder.contents(), expected); // no temporary file left behind
}

} // namespace
} // namespace shibei::engine
