// The rendered harvest of a page of 200 lazy images on loopback, offscreen: prints the time from
// the page's load event to the end of the collection (against the 5 s it may take) and the peak
// memory of the process and its web engine helpers while it ran. Then the rendered item job of
// that page, with one transfer and with eight, through a link with the round trip of a real
// network (20 ms each way): the time from the load event to the last file written.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/item_job.h"
#include "loopback_server.h"
#include "offscreen_harvest.h"
#include "recording_view.h"
#include "support/child_run.h"
#include "support/delaying_forwarder.h"
#include "temp_dir.h"

namespace {

constexpr int Images = 200;
constexpr int CollectBudgetMs = 5000;

const std::string Jpeg = "\xff\xd8\xff\xe0-BENCH" + std::string(20000, 'j');
constexpr std::chrono::milliseconds OneWay{20};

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
    // The page itself comes straight from the server; its images over the slower link.
    const shibei::bench::DelayingForwarder network(server.port(), OneWay);
    page = lazyPage();
    for (std::size_t at = page.find("{{PORT}}"); at != std::string::npos;
         at = page.find("{{PORT}}", at)) {
        page.replace(at, 8, std::to_string(network.port()));
    }

    std::atomic<bool> running{true};
    std::atomic<long> peak{0};
    std::thread sampler([&] {
        while (running) {
            peak = std::max(peak.load(), shibei::bench::treePssKiB(::getpid()));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    shibei::render::prepareOffscreenEnvironment();
    shibei::render::OffscreenRequest request;
    request.addresses = {server.url("/item.html")};
    request.loopbackOnly = true;
    const auto pages = shibei::render::renderOffscreen(request);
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
    std::printf("peak memory (PSS) of the process and its web engine helpers: %.1f MiB\n",
                static_cast<double>(peak.load()) / 1024.0);

    // The item job as --render runs it, into a fresh folder each time.
    const shibei::engine::ItemPlan plan = shibei::engine::planItem(rendered.item, {});
    bool allSaved = true;
    for (const int transfers : {1, 8}) {
        shibei::testing::TempDir folder;
        shibei::testing::RecordingView view;
        view.folder = folder.str();
        view.transferCount = transfers;
        const auto start = std::chrono::steady_clock::now();
        const auto saved = shibei::engine::itemJob(view, rendered.item, plan, rendered.extras);
        const auto savingMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
        allSaved = allSaved && saved.counts.saved == Images;
        std::printf("rendered item job, --jobs %d, %d of %d pictures saved: %lld ms from the load "
                    "event to the last file (collection %d + saving %lld)\n",
                    transfers, saved.counts.saved, Images,
                    static_cast<long long>(rendered.collectMs + savingMs), rendered.collectMs,
                    static_cast<long long>(savingMs));
    }
    return found == Images && allSaved && rendered.collectMs <= CollectBudgetMs ? 0 : 1;
}
