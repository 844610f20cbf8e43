// Jobs at once, as the window allows them: a single-image job beside a page job on the same
// window, and two page jobs (two windows' worth of views) side by side. Both start through the
// download click, so each runs on a detached worker of its own, calls its JobView from there and
// fetches through the one shared session while the other does. The thread sanitizer pass runs
// these; here they check that neither job loses or mixes up anything of the other's.

#include "engine/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "item_site.h"
#include "loopback_server.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using shibei::testing::ItemSite;
using shibei::testing::LoopbackServer;
using shibei::testing::RecordingView;
using shibei::testing::TempDir;

const std::string LoneImage = "\xff\xd8\xff"
                              "LONE";

// Waits until the view has seen the last events of `jobs` jobs. The deadline only keeps a hung
// job from hanging the suite.
void waitForEnds(const RecordingView& view, std::size_t jobs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (view.callsOf("jobFinished").size() < jobs) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a job did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class ConcurrentJobsTest : public ::testing::Test {
protected:
    ConcurrentJobsTest() : site(server) {}

    LoopbackServer server;
    ItemSite site;
};

TEST_F(ConcurrentJobsTest, SingleImageJobBesideAPageJobOnOneWindow) {
    // The lone image answers only once the page job has asked for its page, so both jobs are
    // fetching at that moment.
    server.server().Get("/gate/lone.jpg", [this](const httplib::Request&, httplib::Response& r) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto targets = server.targets();
            if (std::count(targets.begin(), targets.end(), "/item.htm") > 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        r.set_content(LoneImage, "image/jpeg");
    });
    server.start();
    TempDir folder;
    auto view = std::make_shared<RecordingView>();
    view->folder = folder.str();
    view->address = server.url("/gate/lone.jpg");
    // Once the single-image job has read its address (the click itself reads it first), the user
    // types the page's address and clicks again. The callback runs on that job's worker while no
    // other job exists yet.
    std::promise<void> addressRead;
    auto reads = std::make_shared<std::atomic<int>>(0);
    view->onRead = [&, reads](const std::string& read) {
        if (read == "addressText" && ++*reads == 2) {
            view->address = site.pageUrl();
            addressRead.set_value();
        }
    };

    onDownloadClicked(view);
    addressRead.get_future().wait();
    onDownloadClicked(view);
    waitForEnds(*view, 2);

    auto expected = site.savedFiles();
    expected["lone.jpg"] = LoneImage;
    EXPECT_EQ(folder.contents(), expected);
    const std::string list = view->imageList();
    EXPECT_NE(list.find(server.url("/gate/lone.jpg")), std::string::npos);
    for (const std::string& link : site.listedImages()) {
        EXPECT_NE(list.find(link + "\r\n"), std::string::npos) << link;
    }
}

TEST_F(ConcurrentJobsTest, TwoPageJobsSideBySideEachFillTheirOwnFolder) {
    server.start();
    TempDir folders[2];
    std::shared_ptr<RecordingView> views[2];
    for (int i = 0; i < 2; ++i) {
        views[i] = std::make_shared<RecordingView>();
        views[i]->folder = folders[i].str();
        views[i]->address = site.pageUrl();
    }

    onDownloadClicked(views[0]);
    onDownloadClicked(views[1]);
    for (const auto& view : views) {
        waitForEnds(*view, 1);
    }

    std::string listed;
    for (const std::string& link : site.listedImages()) {
        listed += link + "\r\n";
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(folders[i].contents(), site.savedFiles());
        EXPECT_EQ(views[i]->imageList(), listed);
        EXPECT_EQ(views[i]->calls().back(), "jobFinished 7 saved, 2 already there, 0 failed");
    }
}

} // namespace
} // namespace shibei::engine
