// shibei-cli: runs, for each address in turn, the job that the window's download button would
// start for it.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cli/console_view.h"
#include "cli/options.h"
#include "engine/dispatch.h"
#include "engine/files.h"
#include "engine/host_pace.h"
#include "engine/image_fetch.h"
#include "engine/interrupt_cleanup.h"
#include "net/cookies.h"
#include "platform/platform.h"
#ifdef SHIBEI_CLI_RENDER
#include "cli/render_pages.h"
#endif

namespace {

// Status 1 means an image failed or an address brought no answer. Status 2 is a usage error, which
// also covers a folder that takes no file and a held profile.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
// A cookie file is a few lines per site; a larger one is cut here.
constexpr std::size_t MaxCookieFileBytes = std::size_t{16} * 1024 * 1024;

// Reads in 64 KiB blocks until the end of the file or until MaxCookieFileBytes is reached. A file
// that cannot be opened is parsed as empty text.
std::vector<shibei::net::Cookie> readCookieFile(const std::string& path) {
    std::string text;
    if (std::ifstream file{shibei::platform::filesystemPath(path), std::ios::binary}) {
        char block[65536];
        while (text.size() < MaxCookieFileBytes &&
               (file.read(block, sizeof block) || file.gcount() > 0)) {
            text.append(block, static_cast<std::size_t>(file.gcount()));
        }
    }
    return shibei::net::parseCookieFile(text);
}

int run(const shibei::cli::Options& options) {
    // Said before a page is asked for: a folder that takes no file would fail every picture.
    if (!options.listOnly) {
        const auto error = shibei::engine::probeFolder(options.folder);
        if (error != shibei::engine::WriteError::None) {
            // The message reads "shibei-cli: REASON: FOLDER", with the reason made from the write
            // error and the folder made printable.
            shibei::platform::writeText(
                stderr, "shibei-cli: " +
                            shibei::engine::failureText(shibei::engine::Outcome::failed(
                                shibei::engine::failureOfWrite(error))) +
                            ": " + shibei::cli::printable(options.folder) + "\n");
            return ExitUsage;
        }
    }
    shibei::cli::ConsoleView view(options.folder, options.format, options.harvest, options.quiet,
                                  options.tries, options.transfers);
    std::vector<shibei::net::Cookie> cookies;
    if (!options.cookieFile.empty()) {
        // The cookies go to the network layer through addCookies, and the same vector is handed to
        // renderPages for the browser.
        cookies = readCookieFile(options.cookieFile);
        shibei::net::addCookies(cookies);
    }
    // Without SHIBEI_CLI_RENDER this branch does nothing, because parseOptions already refuses
    // --render and --shop in such a build.
    if (options.render) {
#ifdef SHIBEI_CLI_RENDER
        switch (shibei::cli::renderPages(options, cookies, view)) {
        case shibei::cli::RenderRun::Ran:
            break;
        case shibei::cli::RenderRun::NoModule:
            return ExitFailed;
        case shibei::cli::RenderRun::ProfileHeld:
            return ExitUsage;
        }
#endif
    } else {
        // --wait: addresses of one host come apart, as --render's item pages do.
        shibei::engine::HostPace pace(options.waitSeconds);
        // Every time given to HostPace, asked or told, is in milliseconds since this point.
        const auto begun = std::chrono::steady_clock::now();
        const auto sinceBegun = [&begun] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - begun)
                .count();
        };
        for (const auto& address : options.addresses) {
            const std::string host = shibei::engine::hostOfAddress(address);
            // Sleeps the gap that HostPace gives for this host, then records the start, so that
            // the next address of the same host is spaced from this one.
            std::this_thread::sleep_for(std::chrono::milliseconds(pace.waitMs(host, sinceBegun())));
            pace.started(host, sinceBegun());
            // The view answers addressText from this value, so it must be set before runJob reads
            // it.
            view.setAddress(address);
            shibei::engine::runJob(shibei::engine::classifyAddress(address), view);
        }
    }
    // Ends any progress line first, so that the summaries begin on lines of their own.
    view.finishProgress();
    const shibei::engine::JobCounts totals = view.totals();
    // Only a rendered run of many items gets this line, for example "items: 3 saved, 1 failed, 2
    // already complete".
    if (!options.quiet && shibei::cli::manyItems(options)) {
        const auto [itemsSaved, itemsFailed] = view.items();
        std::string more;
        if (const int complete = view.itemsAlreadyComplete(); complete > 0) {
            more += ", " + std::to_string(complete) + " already complete";
        }
        if (const int notTried = view.itemsNotTried(); notTried > 0) {
            more += ", " + std::to_string(notTried) + " not tried";
        }
        std::fprintf(stderr, "items: %d saved, %d failed%s\n", itemsSaved, itemsFailed,
                     more.c_str());
    }
    // A list of a shop's items is all that --list-only asked for: no tally of files.
    if (!options.quiet && !options.listOnly) {
        std::fprintf(stderr, "%d saved, %d already there, %d failed, %d stylesheets read\n",
                     totals.saved, totals.alreadyThere, totals.failed, totals.stylesheets);
    }
    // One failed image or one unanswered address gives status 1, however many others were saved.
    return totals.failed > 0 || view.addressUnanswered() ? ExitFailed : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Installed before the arguments are read, so that it is in place for everything that follows.
    shibei::engine::installSignalHandling();
    const std::vector<std::string> arguments = shibei::platform::startConsoleProgram(argc, argv);
    const auto parsed = shibei::cli::parseOptions(arguments);
    // Parsing ends in one of four ways: a usage error (status 2), help on stdout, the version, or
    // options to run.
    if (const auto* error = std::get_if<shibei::cli::UsageError>(&parsed)) {
        shibei::platform::writeText(stderr, "shibei-cli: " + error->message + "\n");
        return ExitUsage;
    }
    if (std::holds_alternative<shibei::cli::ShowHelp>(parsed)) {
        shibei::platform::writeText(stdout, shibei::cli::usageText());
        return 0;
    }
    if (std::holds_alternative<shibei::cli::ShowVersion>(parsed)) {
        std::printf("shibei-cli %s\n", SHIBEI_VERSION);
        return 0;
    }
    return run(std::get<shibei::cli::Options>(parsed));
}
