// The rendered harvest of a page of 200 lazy images on loopback, offscreen: prints the time from
// the page's load event to the end of the collection (against the 5 s it may take) and the peak
// memory of the process and its web engine helpers while it ran.

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "offscreen_harvest.h"

namespace {

constexpr int Images = 200;
constexpr int CollectBudgetMs = 5000;

const std::string Jpeg = "\xff\xd8\xff\xe0-BENCH";

// An item page as shops write them today: every image waits, under a variant address in a data
// attribute, until it scrolls into view.
std::string lazyPage() {
    std::string page = "<!DOCTYPE html><html><body><div id=\"J_Gallery\">";
    for (int i = 0; i < Images; ++i) {
        page += "<img width=\"400\" height=\"300\" data-src=\"//127.0.0.1:{{PORT}}/img/" +
                std::to_string(i) + ".jpg_400x400.jpg\">";
    }
    page += "</div><script>"
            "var seen = new IntersectionObserver(function (entries) {"
            "  entries.forEach(function (e) {"
            "    if (e.isIntersecting) { e.target.src = e.target.dataset.src;"
            "                            seen.unobserve(e.target); } }); });"
            "document.querySelectorAll('img').forEach(function (i) { seen.observe(i); });"
            "</script></body></html>";
    return page;
}

// Resident kilobytes of pid and every process below it.
long treeKilobytes(pid_t root) {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, long> resident;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) {
                continue;
            }
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("PPid:", 0) == 0) {
                    parents[pid] = std::atoi(line.c_str() + 5);
                } else if (line.rfind("VmRSS:", 0) == 0) {
                    resident[pid] = std::atol(line.c_str() + 6);
                }
            }
        }
        closedir(proc);
    }
    long total = 0;
    for (const auto& [pid, kilobytes] : resident) {
        for (pid_t up = pid; up > 1; up = parents.count(up) != 0 ? parents[up] : 0) {
            if (up == root) {
                total += kilobytes;
                break;
            }
        }
    }
    return total;
}

} // namespace

int main() {
    shibei::testing::LoopbackServer server;
    std::string page;
    server.server().Get("/item.html", [&page](const httplib::Request&, httplib::Response& answer) {
        answer.set_content(page, "text/html; charset=utf-8");
    });
    server.server().Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& answer) {
        answer.set_content(Jpeg, "image/jpeg");
    });
    server.start();
    page = lazyPage();
    for (std::size_t at = page.find("{{PORT}}"); at != std::string::npos;
         at = page.find("{{PORT}}", at)) {
        page.replace(at, 8, std::to_string(server.port()));
    }

    std::atomic<bool> running{true};
    std::atomic<long> peak{0};
    std::thread sampler([&] {
        while (running) {
            peak = std::max(peak.load(), treeKilobytes(::getpid()));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    shibei::render::prepareOffscreenEnvironment();
    const auto pages = shibei::render::renderOffscreen({{server.url("/item.html")}, {}, true});
    running = false;
    sampler.join();

    const auto& rendered = pages.at(0);
    const auto found = static_cast<int>(rendered.item.links.size());
    std::printf("rendered harvest of %d lazy images: %d found, collected %d ms after the load "
                "event (budget %d ms: %s)\n",
                Images, found, rendered.collectMs, CollectBudgetMs,
                rendered.collectMs <= CollectBudgetMs ? "within" : "OVER");
    int requested = 0;
    for (const auto& target : server.targets()) {
        requested += target.rfind("/img/", 0) == 0 ? 1 : 0;
    }
    std::printf("lazy images that scrolling brought in: %d of %d\n", requested, Images);
    std::printf("peak memory of the process and its web engine helpers: %.1f MiB\n",
                static_cast<double>(peak.load()) / 1024.0);
    return found == Images && rendered.collectMs <= CollectBudgetMs ? 0 : 1;
}
