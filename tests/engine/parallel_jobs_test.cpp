// A page job with several transfers against the same job with one: the listing, the stylesheets,
// the outcomes, the counts and the folder must be the same; only the moments of the requests may
// overlap. The page holds duplicates (one of a slow image, one of a failing one), a file that is
// there already, failures that are retried and failures that are not.

#include "engine/page_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/image_fetch.h"
#include "item_site.h"
#include "loopback_server.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using namespace std::chrono_literals;
using shibei::testing::LoopbackServer;
using shibei::testing::RecordingView;
using shibei::testing::serveWithBase;
using shibei::testing::TempDir;
using Lines = std::vector<std::string>;

std::string jpeg(const std::string& name) {
    return "\xff\xd8\xff" + name;
}

struct JobReport {
    Lines listed;
    Lines stylesheets;
    Lines ended; // sorted: several transfers end in any order
    std::string finished;
    std::map<std::string, std::string> files;
    std::size_t requests = 0;
};

JobReport runJob(int transfers) {
    LoopbackServer server;
    std::atomic<int> flakyAnswers{0};
    std::string page = "<link href=\"{base}/shop.css\">\n"
                       "<img src=\"{base}/img/slow.jpg\"><img src=\"{base}/img/slow.jpg\">\n"
                       "<img src=\"{base}/img/missing.jpg\"><img src=\"{base}/img/missing.jpg\">\n"
                       "<img src=\"{base}/img/there.jpg\"><img src=\"{base}/img/flaky.jpg\">\n"
                       "<img src=\"{base}/img/login.jpg\"><img src=\"{base}/img/.hidden.jpg\">\n";
    for (int i = 0; i < 24; ++i) {
        page += "<img src=\"{base}/img/n" + std::to_string(i) + ".jpg\">\n";
    }
    // Two pairs of links whose names become one name on the disk: 一x.jpg in GBK and in UTF-8,
    // and a stray byte beside its own %XX spelling. Each second one is already there.
    page += "<img src=\"{base}/img/\xd2\xbbx.jpg\"><img src=\"{base}/img/\xe4\xb8\x80x.jpg\">\n"
            "<img src=\"{base}/img/caf\xffx.jpg\"><img src=\"{base}/img/caf%FFx.jpg\">\n";
    serveWithBase(server, "/item.htm", page);
    serveWithBase(server, "/shop.css",
                  ".a{background:url({base}/img/n3.jpg)}.b{background:url({base}/img/c.jpg)}",
                  "text/css");
    server.server().Get(R"(/img/(.*))",
                        [&](const httplib::Request& request, httplib::Response& response) {
                            const std::string name = request.matches[1];
                            if (name == "slow.jpg" || name.find("x.jpg") != std::string::npos) {
                                std::this_thread::sleep_for(100ms);
                            }
                            if (name == "missing.jpg") {
                                response.status = 404;
                                response.set_content("<h1>gone</h1>", "text/html");
                            } else if (name == "flaky.jpg" && flakyAnswers++ == 0) {
                                response.status = 503;
                                response.set_content("busy", "text/plain");
                            } else if (name == "login.jpg") {
                                response.set_content("<form>login</form>", "text/html");
                            } else {
                                response.set_content(jpeg(name), "image/jpeg");
                            }
                        });
    server.start();

    TempDir folder;
    folder.writeFile("there.jpg", "OLD");
    RecordingView view;
    view.folder = folder.str();
    view.address = server.url("/item.htm");
    view.transferCount = transfers;
    pageJob(view);

    JobReport run;
    const std::string base = server.base();
    const auto local = [&](std::string line) {
        for (auto at = line.find(base); at != std::string::npos; at = line.find(base)) {
            line.replace(at, base.size(), "{base}");
        }
        return line;
    };
    for (const auto& line : view.callsOf("listed")) {
        run.listed.push_back(local(line));
    }
    for (const auto& line : view.callsOf("stylesheet")) {
        run.stylesheets.push_back(local(line));
    }
    for (const auto& line : view.callsOf("ended")) {
        run.ended.push_back(local(line));
    }
    std::sort(run.ended.begin(), run.ended.end());
    run.finished = view.calls().back();
    run.files = folder.contents();
    run.requests = server.targets().size();
    server.stop();
    return run;
}

class ParallelJobsTest : public ::testing::Test {
protected:
    ParallelJobsTest() { setRetryWaitsForTesting({10ms, 10ms, 30s}); }
    ~ParallelJobsTest() override { setRetryWaitsForTesting({}); }
};

TEST_F(ParallelJobsTest, SeveralTransfersReportWhatOneReports) {
    const JobReport one = runJob(1);
    const JobReport eight = runJob(8);

    EXPECT_EQ(eight.listed, one.listed);
    EXPECT_EQ(eight.stylesheets, one.stylesheets);
    EXPECT_EQ(eight.ended, one.ended);
    EXPECT_EQ(eight.finished, one.finished);
    EXPECT_EQ(eight.files, one.files);
    EXPECT_EQ(eight.requests, one.requests);

    // What one transfer reports, to be sure that the page tries every case.
    EXPECT_EQ(one.finished, "jobFinished 29 saved, 5 already there, 4 failed");
    EXPECT_NE(
        std::find(one.ended.begin(), one.ended.end(), "ended {base}/img/slow.jpg already there"),
        one.ended.end());
    EXPECT_EQ(std::count(one.ended.begin(), one.ended.end(),
                         "ended {base}/img/missing.jpg failed: HTTP 404"),
              2);
}

} // namespace
} // namespace shibei::engine
