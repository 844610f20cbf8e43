#include "engine/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "recording_view.h"

namespace shibei::engine {
namespace {

TEST(DispatchTest, ClassifiesByTheLastBytesAlone) {
    struct Case {
        text::Text address;
        JobKind expected;
    } cases[] = {
        {"http://h/a.jpg", JobKind::SingleImage},
        {"http://h/a.gif", JobKind::SingleImage},
        {"http://h/a.png", JobKind::SingleImage},
        {"http://h/a.jpg_.webp", JobKind::SingleImage},
        {"_.webp", JobKind::SingleImage},
        {".jpg", JobKind::SingleImage},
        {"ftp://anything/a.png", JobKind::SingleImage}, // the scheme is not looked at
        {"http://h/a.JPG", JobKind::Page},
        {"http://h/a.jpeg", JobKind::Page},
        {"http://h/a.jpg?x=1", JobKind::Page},
        {"http://h/a.jpg ", JobKind::Page},
        {"http://h/a.webp", JobKind::Page},
        {"http://h/item.htm", JobKind::Page},
        {"", JobKind::Page},
        {"jpg", JobKind::Page},
        {"a.b", JobKind::Page},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyAddress(c.address), c.expected) << "'" << c.address << "'";
    }
}

TEST(DispatchTest, ClickRunsTheJobOnAWorkerThread) {
    auto view = std::make_shared<testing::RecordingView>();
    view->address = ""; // a page job whose fetches all fail at once
    // Owned by the callback, which the detached job may still hold when the test's locals go.
    auto jobThread = std::make_shared<std::atomic<std::thread::id>>();
    view->onRead = [jobThread](const std::string&) { *jobThread = std::this_thread::get_id(); };

    onDownloadClicked(view);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (view->calls().empty() || view->calls().back().rfind("jobFinished", 0) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(jobThread->load(), std::this_thread::get_id());
    EXPECT_EQ(view->calls().front(), "addressText"); // read by the click itself
}

} // namespace
} // namespace shibei::engine
