// A page job of 5,000 images on loopback, run by the real window (offscreen) and by the command
// line on the same page: prints both times, their ratio against the 1.2 that the window may cost,
// and how much the window's process grew while its job ran.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "event_wait.h"
#include "job_view/window_job_view.h"
#include "loopback_server.h"
#include "process.h"
#include "temp_dir.h"
#include "window/line_boxes.h"
#include "window/main_window.h"
#include "window/progress_bar.h"

namespace {

using Clock = std::chrono::steady_clock;
using shibei::testing::LoopbackServer;
using shibei::testing::TempDir;

constexpr int Images = 5000;
constexpr int Rounds = 3;

long peakKilobytes() {
    // ru_maxrss is the process's high-water mark of resident memory, in kilobytes on Linux. It
    // counts only this process, so the command-line runs, which are child processes, never add to
    // it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Takes a copy so the caller's order is kept. Needs at least one value. With Rounds = 3, index 1
// of the sorted times is the middle one; for example, {3.4, 2.9, 3.1} gives 3.1.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each round gets a fresh folder, so no round saves into a folder that an earlier round filled.
double windowRound(shibei::ui::MainWindow& window, const std::string& page) {
    TempDir folder;
    window.folderBox()->setText(QString::fromStdString(folder.str()));
    window.addressBox()->setText(QString::fromStdString(page));
    // The clock starts before the click, so the time runs from the click until the button comes
    // back.
    const auto start = Clock::now();
    window.downloadButton()->click();
    // The first batch greys the button, the last one gives it back.
    shibei::testing::waitUntil([&] { return !window.downloadButton()->isEnabled(); }, 600000);
    // This waits for the button to grey first and then to come back. Waiting only for it to be
    // enabled would return at once, because it is already enabled before the job takes hold.
    shibei::testing::waitUntil([&] { return window.downloadButton()->isEnabled(); }, 600000);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time covers the whole child process, start-up included. A failed run is reported but its
// time still goes into the median.
double commandLineRound(const std::string& page) {
    TempDir folder;
    const auto start = Clock::now();
    const auto result =
        shibei::testing::runProcess(SHIBEI_CLI_PATH, {"--quiet", "--dir", folder.str(), page});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.exitCode != 0) {
        std::fprintf(stderr, "shibei-cli failed: %s\n", result.err.c_str());
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    // These are set before QApplication is built, so the application starts on the offscreen
    // platform with the web engine's sandbox and GPU turned off.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication application(argc, argv);

    LoopbackServer server;
    // Every image answers with the same 2048-byte body (3 + 2045).
    const std::string image = "\xff\xd8\xff" + std::string(2045, 'j');
    std::string page;
    for (int i = 0; i < Images; ++i) {
        page += "<img src=\"{base}/img/" + std::to_string(i) + ".jpg\">\n";
    }
    server.server().Get("/item.htm", [&](const httplib::Request&, httplib::Response& response) {
        std::string body = page;
        // Each request replaces every "{base}" (6 bytes) in a copy of the page with the server's
        // own base address.
        for (auto at = body.find("{base}"); at != std::string::npos; at = body.find("{base}")) {
            body.replace(at, 6, server.base());
        }
        response.set_content(body, "text/html");
    });
    server.server().Get(R"(/img/\d+\.jpg)", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(image, "image/jpeg");
    });
    server.start();
    const std::string pageUrl = server.url("/item.htm");

    shibei::ui::MainWindow window;
    shibei::ui::attachJobView(window);
    window.show();
    std::vector<double> windowSeconds;
    std::vector<double> cliSeconds;
    // This is taken after the window exists and is shown, so the later peak reflects only what the
    // job rounds added.
    const long before = peakKilobytes();
    for (int round = 0; round < Rounds; ++round) {
        // Each round runs the command line and then the window, one after the other, against the
        // same server.
        cliSeconds.push_back(commandLineRound(pageUrl));
        windowSeconds.push_back(windowRound(window, pageUrl));
    }
    const long after = peakKilobytes();

    const double cli = median(cliSeconds);
    const double shown = median(windowSeconds);
    std::printf("page job of %d images, median of %d rounds\n", Images, Rounds);
    std::printf("  command line: %.3f s\n", cli);
    std::printf("  window:       %.3f s\n", shown);
    // The 1.2 target is only printed. The exit code is 0 whatever the ratio.
    std::printf("  ratio window / command line: %.2f (target <= 1.2)\n", shown / cli);
    std::printf("  window process peak RSS: %ld MB before the jobs, %ld MB after %d jobs\n",
                before / 1024, after / 1024, Rounds);
    server.stop();
    return 0;
}
