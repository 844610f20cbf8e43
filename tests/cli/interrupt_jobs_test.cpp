// Ctrl-C in the middle of a job of sixteen transfers of large images, on a folder on the disk:
// the program ends by the signal, and the folder holds whole images and nothing else: no
// temporary file of a transfer that went on while the handler removed the others, and no image
// cut short under its name. Caught at several moments, from the first temporary on.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "engine/temporary_names.h"
#include "loopback_server.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shibei::testing::ChildProcess;
using shibei::testing::LoopbackServer;
using shibei::testing::TempDir;

constexpr int Images = 16;
constexpr std::size_t ImageBytes = std::size_t{8} * 1000 * 1000;

int temporariesIn(const fs::path& folder) {
    int found = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found += shibei::engine::temporaryOwner(entry.path().filename().string()) ? 1 : 0;
    }
    return found;
}

TEST(InterruptJobsTest, CtrlCDuringSixteenTransfersLeavesOnlyWholeImages) {
    LoopbackServer server;
    // The page names the images at the port it was asked on: it is made by the server's thread,
    // and nothing is shared with the test's after the server starts.
    server.server().Get(
        "/item.htm", [](const httplib::Request& request, httplib::Response& answer) {
            std::string page;
            for (int i = 0; i < Images; ++i) {
                page += "<img src=\"http://127.0.0.1:" + std::to_string(request.local_port) +
                        "/img/" + std::to_string(i) + ".jpg\">\n";
            }
            answer.set_content(page, "text/html");
        });
    server.server().Get(R"(/img/\d+\.jpg)", [](const httplib::Request&, httplib::Response& answer) {
        answer.set_content_provider(
            ImageBytes, "image/jpeg",
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static const std::string Start = "\xff\xd8\xff\xe0";
                static const std::string Filler(1 << 16, 'j');
                if (offset == 0) {
                    return sink.write(Start.data(), Start.size());
                }
                return sink.write(Filler.data(), std::min(length, Filler.size()));
            });
    });
    server.start();

    // Caught when the first temporary appears, and then a little later each time.
    for (int round = 0; round < 6; ++round) {
        TempDir folder;
        ChildProcess child(
            SHIBEI_CLI_PATH,
            {"--quiet", "--jobs", "16", "--dir", folder.str(), server.url("/item.htm")}, {});
        while (temporariesIn(folder.path()) == 0) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(round * 15ms);
        child.sendSignal(SIGINT);
        const int status = child.finish();

        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
            << "round " << round << ": " << status << "\n"
            << child.err();
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(shibei::engine::temporaryOwner(name)) << "round " << round << ": " << name;
            if (!shibei::engine::temporaryOwner(name)) {
                EXPECT_EQ(entry.file_size(), ImageBytes) << "round " << round << ": " << name;
            }
        }
    }
}

} // namespace
