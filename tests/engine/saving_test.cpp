/*
 * Drives the saving engine against a loopback server, a temporary folder and a recording view:
 * singleImageJob and LinkSaver as whole jobs, a table of server answers for the outcome of one
 * link, and the file helpers beneath them. Every fixture derives from ShortRetryWaits so that
 * retries take milliseconds, and SavingTest adds a server with three fixed routes. Results are
 * judged by the view's recorded calls and image list, the server's recorded targets and the
 * folder's contents.
 */
#include "engine/link_saver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "engine/files.h"
#include "engine/image_fetch.h"
#include "engine/single_image_job.h"
#include "engine/temporary_names.h"
#include "loopback_server.h"
#include "process.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::RecordingView;
using testing::TempDir;
using Calls = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// Bodies that begin as a JPEG does.
const std::string JpegA = "\xff\xd8\xff"
                          "A";
// Differs from JpegA only in its last byte, so the folder's contents show which address a file
// came from.
const std::string JpegB = "\xff\xd8\xff"
                          "B";

// Short waits between tries, so that a failing row costs milliseconds; the Retry-After row below
// sets its own wait through the header.
class ShortRetryWaits : public ::testing::Test {
protected:
    // Sets short waits between tries for every test built on this fixture, before any job is made.
    ShortRetryWaits() { setRetryWaitsForTesting({10ms, 10ms, 30s}); }
    // Passes an empty list when the fixture ends, so the waits set above do not stay in place.
    ~ShortRetryWaits() override { setRetryWaitsForTesting({}); }
};

class SavingTest : public ShortRetryWaits {
protected:
    // Registers all three routes before the server starts. "/dir/" serves an image so that a link
    // ending in "/" can be saved under the name before the slash.
    void SetUp() override {
        server.serve("/img/a.jpg", JpegA, "image/jpeg");
        server.serve("/img/b.jpg", JpegB, "image/jpeg");
        server.serve("/dir/", JpegA, "image/jpeg");
        server.start();
        view.folder = folder.str();
    }

    LoopbackServer server;
    TempDir folder;
    RecordingView view;
};

// The view's reads show up among its calls: the address is read before the link is listed, and the
// folder is read only afterwards, just ahead of the save.
TEST_F(SavingTest, SingleImageJobReportsInOrder) {
    view.address = server.url("/img/a.jpg");
    singleImageJob(view);

    const Calls expected = {
        "jobStarted SingleImage",
        "progress 50",
        "addressText",
        "listed " + view.address,
        "folderText",
        "ended " + view.address + " saved",
        "progress 100",
        "jobFinished 1 saved, 0 already there, 0 failed",
    };
    EXPECT_EQ(view.calls(), expected);
    EXPECT_EQ(folder.contents(), (Files{{"a.jpg", JpegA}}));
}

// Worked: "/img/_.webpa.jpg_.webp" loses both "_.webp" pieces, the one before the name and the one
// at its end, and becomes "/img/a.jpg". That address is what is listed, fetched and saved.
TEST_F(SavingTest, SingleImageJobRemovesWebpSuffixEverywhere) {
    view.address = server.url("/img/_.webpa.jpg_.webp");
    singleImageJob(view);
    EXPECT_EQ(view.imageList(), server.url("/img/a.jpg"));
    EXPECT_EQ(server.targets(), Calls{"/img/a.jpg"});
    EXPECT_EQ(folder.contents().at("a.jpg"), JpegA);
}

// The second job runs on the same view, so its list entry and its ended call follow the first
// job's. The existing a.jpg is never requested.
TEST_F(SavingTest, SingleImageJobSkipsExistingFileAndRunsAddressesTogether) {
    folder.writeFile("a.jpg", "OLD");
    view.address = server.url("/img/a.jpg");
    singleImageJob(view);
    view.address = server.url("/img/b.jpg");
    singleImageJob(view);

    EXPECT_EQ(folder.contents(), (Files{{"a.jpg", "OLD"}, {"b.jpg", JpegB}}));
    EXPECT_EQ(server.targets(), Calls{"/img/b.jpg"});
    // Two single images in a row stand on one line of the list.
    EXPECT_EQ(view.imageList(), server.url("/img/a.jpg") + server.url("/img/b.jpg"));
    EXPECT_EQ(view.callsOf("ended"), (Calls{"ended " + server.url("/img/a.jpg") + " already there",
                                            "ended " + server.url("/img/b.jpg") + " saved"}));
}

// Once "_.webp" is taken out, nothing is left to name a file. The job lists an empty address and
// ends it as refused without sending any request, yet it still reaches progress 100 and reports
// its finishing count.
TEST_F(SavingTest, SingleImageJobWithoutAFileNameFailsAndEnds) {
    view.address = "_.webp";
    singleImageJob(view);
    const Calls expected = {"jobStarted SingleImage",
                            "progress 50",
                            "addressText",
                            "listed ",
                            "ended  failed: name refused",
                            "progress 100",
                            "jobFinished 0 saved, 0 already there, 1 failed"};
    EXPECT_EQ(view.calls(), expected);
    EXPECT_TRUE(folder.contents().empty());
}

// Worked: a.jpg is a file and b.jpg is a folder, so both count as there. "/dir/" is fetched and
// saved as dir, and "/dir//" names the folder itself, which exists. That gives 1 saved and 3
// already there.
TEST_F(SavingTest, SaveLinkCountsFilesWrittenAndSkipsWhatIsThere) {
    folder.writeFile("a.jpg", "OLD");
    std::filesystem::create_directory(folder.path() / "b.jpg"); // a folder counts as existing
    LinkSaver saver(view, JobKind::Page);
    const Calls links = {"/img/a.jpg", "/img/b.jpg", "/dir/", "/dir//"};
    for (const auto& link : links) {
        saver.saveLink(server.url(link));
    }

    // A link ending in "/" is named by the piece before it; one ending in "//" names the folder
    // itself, which is there.
    const JobCounts counts = saver.finish();
    EXPECT_EQ(counts.saved, 1);
    EXPECT_EQ(counts.alreadyThere, 3);
    EXPECT_EQ(server.targets(), Calls{"/dir/"});
    EXPECT_EQ(folder.contents(), (Files{{"a.jpg", "OLD"}, {"b.jpg", "<dir>"}, {"dir", JpegA}}));
    // A page job lists each link on its own line ending in "\r\n", unlike the single image job.
    std::string listed;
    for (const auto& link : links) {
        listed += server.url(link) + "\r\n";
    }
    EXPECT_EQ(view.imageList(), listed);
}

// A job that saves into a folder first removes what a killed process of the program left there.
TEST_F(SavingTest, JobsSweepTheFolderTheySaveInto) {
    // The id of a process that has ended, so the half-written file named after it belongs to no
    // running process, and the sweep removes it.
    const auto gone = testing::endedProcessId();
    ASSERT_GT(gone, 0);
    folder.writeFile(temporaryName(gone, 0, 1), "HALF");
    view.address = server.url("/img/a.jpg");
    singleImageJob(view);
    EXPECT_EQ(folder.contents(), (Files{{"a.jpg", JpegA}}));
}

// The hook changes the folder only after a read. Because the first image still lands in the first
// folder, the change reaches only the second link, which shows that each link reads the folder
// anew.
TEST_F(SavingTest, SaveLinkReadsTheFolderForEveryLink) {
    TempDir second;
    LinkSaver saver(view, JobKind::Page);
    view.onRead = [&](const std::string& read) {
        if (read == "folderText") {
            view.folder = second.str() + "/"; // already ends in a separator
        }
    };
    saver.saveLink(server.url("/img/a.jpg"));
    saver.saveLink(server.url("/img/b.jpg"));
    EXPECT_EQ(folder.contents().size(), 1u);
    EXPECT_EQ(second.contents(), (Files{{"b.jpg", JpegB}}));
}

// One image per row: what the server answers on each request, in turn (the last answer repeats),
// and what the job must make of it.
struct Answer {
    int status;
    std::string body;
    std::string contentType = "image/jpeg";
    std::string retryAfter = {};
};

struct OutcomeCase {
    const char* name;
    std::vector<Answer> answers;
    std::string fileName = "x.jpg";
    std::string outcome;             // as RecordingView::describe words it
    // Zero when the job refuses the name before fetching, as in the dotfile row.
    std::size_t requests;            // how many the server saw
    std::optional<std::string> file; // what the folder holds under fileName
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

class OutcomeTest : public ShortRetryWaits, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, EachImageEndsInOneOutcome) {
    const OutcomeCase& row = GetParam();
    LoopbackServer server;
    // Lets each connection carry only one request, so every try the job makes arrives on a fresh
    // connection.
    server.server().set_keep_alive_max_count(1);
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> times;
    // Records each request's time under the mutex and picks the answer by count. With two answers,
    // the third request takes min(3, 2) - 1 = 1, so the last answer repeats.
    server.server().Get("/img/.*", [&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex);
        times.push_back(std::chrono::steady_clock::now());
        const Answer& answer = row.answers[std::min(times.size(), row.answers.size()) - 1];
        response.status = answer.status;
        response.set_content(answer.body, answer.contentType);
        if (!answer.retryAfter.empty()) {
            response.set_header("Retry-After", answer.retryAfter);
        }
    });
    server.start();
    TempDir folder;
    RecordingView view;
    view.folder = folder.str();
    const std::string link = server.url("/img/" + row.fileName);

    LinkSaver saver(view, JobKind::Page);
    saver.saveLink(link);
    // Stopping joins the server's threads, so their writes to times are seen below.
    server.stop();

    EXPECT_EQ(view.callsOf("ended"), Calls{"ended " + link + " " + row.outcome});
    EXPECT_EQ(times.size(), row.requests);
    const Files expected = row.file ? Files{{row.fileName, *row.file}} : Files{};
    EXPECT_EQ(folder.contents(), expected);
    // Only a row whose Retry-After is "1" and that was fetched at least twice checks the gap: the
    // second try waits the header's second instead of the short wait.
    for (const Answer& answer : row.answers) {
        if (answer.retryAfter == "1" && times.size() >= 2) {
            EXPECT_GE(times[1] - times[0], 1s);
        }
    }
}

const std::string LoginPage = "<html><form action=login>";
// Built with an explicit length because the bytes hold zeros, which would end a plain string
// literal early.
const std::string WebP("RIFF\x10\0\0\0WEBPVP8 ", 16);

// Retries follow the status. The 503 and 429 rows are tried again, and the always-503 row stops
// after three requests. The 404 answer, the web page and the empty body end after one request, and
// the hidden name ends before any request.
INSTANTIATE_TEST_SUITE_P(
    Answers, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"Jpeg", {{200, JpegA}}, "x.jpg", "saved", 1, JpegA},
        OutcomeCase{"NotFound",
                    {{404, "<h1>404</h1>", "text/html"}},
                    "x.jpg",
                    "failed: HTTP 404",
                    1,
                    std::nullopt},
        OutcomeCase{"LoginPage",
                    {{200, LoginPage, "text/html; charset=utf-8"}},
                    "x.jpg",
                    "failed: not an image (text/html; charset=utf-8)",
                    1,
                    std::nullopt},
        OutcomeCase{"Empty", {{200, ""}}, "x.jpg", "failed: empty answer", 1, std::nullopt},
        OutcomeCase{"UnavailableThenJpeg",
                    {{503, "busy", "text/plain"}, {200, JpegA}},
                    "x.jpg",
                    "saved",
                    2,
                    JpegA},
        OutcomeCase{"UnavailableThrice",
                    {{503, "busy", "text/plain"}},
                    "x.jpg",
                    "failed: HTTP 503",
                    3,
                    std::nullopt},
        OutcomeCase{"TooManyThenJpeg",
                    {{429, "slow down", "text/plain", "1"}, {200, JpegA}},
                    "x.jpg",
                    "saved",
                    2,
                    JpegA},
        OutcomeCase{"OtherImageKinds",
                    {{200, std::string("\x89PNG\r\n\x1a\n", 8)}},
                    "x.png",
                    "saved",
                    1,
                    std::string("\x89PNG\r\n\x1a\n", 8)},
        OutcomeCase{"WebP", {{200, WebP}}, "x.webp", "saved", 1, WebP},
        OutcomeCase{"Dotfile", {{200, JpegA}}, ".bashrc", "failed: hidden name", 0, std::nullopt}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The server is started and destroyed inside the braces, so its base address leads to a port on
// which the job's connection is refused.
TEST_F(ShortRetryWaits, RefusedPortFailsAtOnce) {
    std::string deadBase;
    {
        LoopbackServer gone;
        gone.start();
        deadBase = gone.base();
    }
    TempDir folder;
    RecordingView view;
    view.folder = folder.str();
    LinkSaver saver(view, JobKind::Page);
    saver.saveLink(deadBase + "/img/x.jpg");
    ASSERT_EQ(view.outcomes().size(), 1u);
    EXPECT_EQ(failureText(view.outcomes()[0]), "connection refused");
    EXPECT_EQ(view.outcomes()[0].tries, 1);
    EXPECT_TRUE(folder.contents().empty());
}

// folderWithSeparator adds a separator only when the name lacks one, and turns an empty folder
// into the bare separator. fileNameOf gives an empty name for an address ending in "//", but no
// name at all for an empty address.
TEST(FilesTest, FolderSeparatorAndFileName) {
    const std::string separator(1, FolderSeparator);
    EXPECT_EQ(folderWithSeparator("tmp" + separator + "x"), "tmp" + separator + "x" + separator);
    EXPECT_EQ(folderWithSeparator("x" + separator), "x" + separator);
    EXPECT_EQ(folderWithSeparator(""), separator);
    EXPECT_EQ(fileNameOf("http://h/img/c.jpg"), "c.jpg");
    EXPECT_EQ(fileNameOf("http://h/dir/"), "dir");
    EXPECT_EQ(fileNameOf("http://h/dir//"), "");
    EXPECT_EQ(fileNameOf(""), std::nullopt);
    // A query is part of the name. Where "\\" separates folders, one in a link's name is its
    // full-width form (GB18030 A3 DC), so that the name stays one name.
    EXPECT_EQ(fileNameOf("http://h/img/T1q.jpg?v=1"), "T1q.jpg?v=1");
    // The expected name depends on the platform's separator, so the same test holds on both kinds
    // of platform.
    EXPECT_EQ(fileNameOf("http://h/img/..\\a\\b.jpg"), FolderSeparator == '\\' ? "..\xa3\xdc"
                                                                                 "a\xa3\xdc"
                                                                                 "b.jpg"
                                                                               : "..\\a\\b.jpg");
}

// writeWholeFile's result tests true on success and carries an error otherwise. An empty name and
// a folder that does not exist fail with different errors, and no folder is created in the second
// case.
TEST(FilesTest, ExistenceIsExactAndWritesAreWhole) {
    TempDir folder;
    const text::Text base = folder.str() + "/";
    EXPECT_TRUE(writeWholeFile(base + "a.jpg", {'x', 'y'}));
    EXPECT_TRUE(fileExists(base + "a.jpg"));
    EXPECT_FALSE(fileExists(base + "*.jpg")); // no wildcards
    EXPECT_FALSE(fileExists(base + "a.jp?"));
    EXPECT_TRUE(fileExists(folder.str()));
    EXPECT_EQ(writeWholeFile("", {'x'}).error, WriteError::NameRefused);
    EXPECT_EQ(writeWholeFile(base + "missing/a.jpg", {'x'}).error, WriteError::FolderNotWritable);
    EXPECT_TRUE(writeWholeFile(base + "a.jpg", {'z'})); // replaced
    // Chinese names are written as the platform's UTF-8.
    EXPECT_TRUE(writeWholeFile(base + "\xd6\xd0.jpg", {'c'}));
    const Files expected = {{"a.jpg", "z"}, {"中.jpg", "c"}};
    EXPECT_EQ(folder.contents(), expected); // no temporary file left behind
}

} // namespace
} // namespace shibei::engine
