// Peak memory of a page job whose images are large: the real shibei-cli, in a child process,
// saves an item page that names 16 images of 100 MB each (a JPEG's first bytes, then filler),
// served with their length on 127.0.0.1, with --jobs 16. The child's peak resident set (wait4)
// is printed with the bytes written. Exit status 1 when the run does not save all 16.
//
// Options: --cli PATH (another build of shibei-cli, for a before/after comparison),
// --images N, --megabytes M.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "loopback_server.h"
#include "support/child_run.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
    std::string cli = SHIBEI_CLI_PATH;
    int images = 16;
    std::size_t megabytes = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cli") == 0) {
            cli = argv[i + 1];
        } else if (std::strcmp(argv[i], "--images") == 0) {
            images = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--megabytes") == 0) {
            megabytes = static_cast<std::size_t>(std::atoi(argv[i + 1]));
        }
    }
    const std::size_t bytes = megabytes * 1000 * 1000;

    shibei::testing::LoopbackServer server;
    // The page names the images at the port it was asked on: it is made by the server's thread,
    // and nothing is shared with the test's after the server starts.
    server.server().Get(
        "/item.htm", [images](const httplib::Request& request, httplib::Response& answer) {
            std::string page;
            for (int i = 0; i < images; ++i) {
                page += "<img src=\"http://127.0.0.1:" + std::to_string(request.local_port) +
                        "/img/" + std::to_string(i) + ".jpg\">\n";
            }
            answer.set_content(page, "text/html");
        });
    // Each image is made as it is sent, a block at a time: the server holds none of them whole.
    server.server().Get(
        R"(/img/\d+\.jpg)", [bytes](const httplib::Request&, httplib::Response& answer) {
            answer.set_content_provider(
                bytes, "image/jpeg",
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    static const std::string Filler(1 << 16, 'j');
                    static const std::string Start = "\xff\xd8\xff\xe0";
                    if (offset == 0) {
                        sink.write(Start.data(), std::min(length, Start.size()));
                        return true;
                    }
                    sink.write(Filler.data(), std::min(length, Filler.size()));
                    return true;
                });
        });
    server.start();

    shibei::testing::TempDir folder;
    const shibei::bench::ChildRun run = shibei::bench::runChild(
        {cli, "--quiet", "--jobs", "16", "--dir", folder.str(), server.url("/item.htm")});
    std::uintmax_t written = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        written += entry.file_size();
        ++files;
    }
    std::printf("image_memory_bench: `%s --jobs 16`, %d images of %zu MB: peak RSS %.1f MiB, "
                "%d files, %.0f MB written, %.1f s, exit %d\n",
                cli.c_str(), images, megabytes, run.peakMiB, files,
                static_cast<double>(written) / 1e6, run.seconds, run.exitCode);
    return run.exitCode == 0 && files == images ? 0 : 1;
}
