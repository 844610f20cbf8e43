// One image has one time bound, its tries and the waits between them included: a server that
// trickles an image slowly enough to outlast the bound, but fast enough never to look stalled,
// costs one request that ends in "timed out", not one request per try.

#include "engine/link_saver.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/image_fetch.h"
#include "net/fetch.h"
#include "raw_server.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using namespace std::chrono_literals;
using testing::RawEnding;
using testing::RawReply;
using testing::RawServer;
using testing::RecordingView;
using testing::TempDir;

class ImageBoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        net::FetchLimits limits;
        limits.stallWindow = 2000ms; // 80 bytes every 50 ms is far above the stall rule
        limits.addressTimeout = 1500ms;
        net::setFetchLimitsForTesting(limits);
        setRetryWaitsForTesting({10ms, 10ms, 30s});
    }
    void TearDown() override {
        net::setFetchLimitsForTesting(net::FetchLimits{});
        setRetryWaitsForTesting({});
    }
};

TEST_F(ImageBoundTest, ATimeOutUsesTheImagesWholeBoundAndIsNotTriedAgain) {
    RawReply reply;
    reply.bytes = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8\xff\xe0";
    reply.ending = RawEnding::Trickle;
    reply.piece = std::string(80, 'j');
    reply.interval = 50ms;
    RawServer server(reply);
    TempDir folder;
    RecordingView view;
    view.folder = folder.str();
    view.tries = 3;

    LinkSaver saver(view, JobKind::Page);
    saver.saveLink(server.url("/slow.jpg"));
    const JobCounts counts = saver.finish();

    EXPECT_EQ(view.callsOf("ended"),
              std::vector<std::string>{"ended " + server.url("/slow.jpg") + " failed: timed out"});
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(server.connectionCount(), 1u);
    // Nothing of the trickled image stays, not even its temporary file.
    EXPECT_TRUE(folder.contents().empty());
}

} // namespace
} // namespace shibei::engine
