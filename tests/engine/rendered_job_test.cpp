/*
 * Runs renderedJob against a local server and a recording view to check that a list of shown links
 * is saved the way the page job saves its links. Links are built with their size and group,
 * filtered through addressesOf, and handed to the job with a user agent and a referer. The test
 * then reads the view's recorded calls, the folder's files and the headers the server recorded.
 */
#include "engine/rendered_job.h"

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "recording_view.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using testing::LoopbackServer;
using testing::RecordingView;
using testing::TempDir;

const std::string Jpeg = "\xff\xd8\xff-JPEG";
const std::string Png("\x89PNG\r\n\x1a\n-PNG", 12);

// Builds a link shown on the page as a square of the given side, so its width and height always
// match.
RenderedLink shown(const std::string& address, ImageGroup group, bool furniture, int side) {
    RenderedLink link;
    link.address = address;
    link.group = group;
    link.furniture = furniture;
    link.width = side;
    link.height = side;
    return link;
}

// The list goes through the page job's saving path: every link listed and ended, files that
// exist skipped, no format filter, the browser's headers on each image request; page furniture
// and other items' pictures left out.
TEST(RenderedJobTest, SavesTheListAsThePageJobSavesItsLinks) {
    LoopbackServer server;
    server.serve("/i/a.jpg", Jpeg, "image/jpeg");
    server.serve("/i/b.png", Png, "image/png");
    server.serve("/i/there.jpg", Jpeg, "image/jpeg");
    server.serve("/i/login.jpg", "<html>login</html>", "text/html");
    server.start();
    TempDir folder;
    folder.writeFile("there.jpg", "old");
    RecordingView view;
    view.folder = folder.str();
    view.format = ".gif";

    // Six links go in and four are ended: the furniture logo and the other item's picture never
    // reach the job, and the server does not even serve them.
    const std::vector<RenderedLink> links = {
        shown(server.url("/i/a.jpg"), ImageGroup::Main, false, 400),
        shown(server.url("/i/logo.png"), ImageGroup::Other, true, 40),
        shown(server.url("/i/b.png"), ImageGroup::Colour, false, 50),
        shown(server.url("/i/other-item.jpg"), ImageGroup::OtherItems, false, 160),
        shown(server.url("/i/there.jpg"), ImageGroup::Description, false, 0),
        shown(server.url("/i/login.jpg"), ImageGroup::Other, false, 0),
    };
    // The pair after the addresses is the user agent and referer that every image request must
    // carry, as the loop at the end checks.
    renderedJob(view, addressesOf(links, false), {"Browser/1.0", server.url("/item.html")});

    EXPECT_EQ(view.callsOf("ended"),
              (std::vector<std::string>{
                  "ended " + server.url("/i/a.jpg") + " saved",
                  "ended " + server.url("/i/b.png") + " saved",
                  "ended " + server.url("/i/there.jpg") + " already there",
                  "ended " + server.url("/i/login.jpg") + " failed: not an image (text/html)",
              }));
    EXPECT_EQ(view.callsOf("jobFinished"),
              std::vector<std::string>{"jobFinished 2 saved, 1 already there, 1 failed"});
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{
                                     {"a.jpg", Jpeg}, {"b.png", Png}, {"there.jpg", "old"}}));
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.headers.find("User-Agent")->second, "Browser/1.0") << request.target;
        EXPECT_EQ(request.headers.find("Referer")->second, server.url("/item.html"))
            << request.target;
    }
}

} // namespace
} // namespace shibei::engine
