// The rendered harvest of an item page whose description comes late, on loopback, offscreen: the
// page's script asks for the description's photo list by XHR, which the server answers 2 s later;
// the photos are laid out a block at a time and each is set when it is seen, the last only when
// the description's end is. Several runs, each page once: prints the time from the page's load
// event to the end of its collection, and how many of the page's pictures each run collected.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "offscreen_harvest.h"

namespace {

constexpr int Runs = 5;
constexpr int Photos = 12;
constexpr auto AnswerAfter = std::chrono::milliseconds(2000);

const std::string Jpeg = "\xff\xd8\xff\xe0-BENCH";

const std::string Page = R"(<!DOCTYPE html><html><head><style>
#gallery img { width: 400px; height: 400px; }
#desc img { display: block; width: 750px; height: 500px; }
</style></head><body>
<div id="gallery"><img src="/img/main_1.jpg"><img src="/img/main_2.jpg"></div>
<div id="desc"></div><div style="height: 3000px">others also viewed</div>
<script>
(function () {
    var box = document.getElementById("desc");
    function whenSeen(element, then) {
        var seen = new IntersectionObserver(function (entries) {
            if (!entries[0].isIntersecting) return;
            seen.disconnect();
            then();
        });
        seen.observe(element);
    }
    var request = new XMLHttpRequest();
    request.open("GET", "/desc.json" + location.search);
    request.onload = function () {
        var photos = JSON.parse(request.responseText);
        var last = photos.pop();
        (function next() {
            if (photos.length === 0) {
                var end = document.createElement("div");
                box.appendChild(end);
                whenSeen(end, function () {
                    var img = document.createElement("img");
                    img.src = last;
                    end.appendChild(img);
                });
                return;
            }
            var img = document.createElement("img");
            img.setAttribute("data-src", photos.shift());
            box.appendChild(img);
            whenSeen(img, function () { img.src = img.getAttribute("data-src"); });
            setTimeout(next, 100);
        })();
    };
    request.send();
})();
</script></body></html>)";

std::string photoList() {
    std::string list = "[";
    for (int i = 1; i <= Photos; ++i) {
        list += (i > 1 ? ",\"" : "\"") + std::string("/img/desc_") + std::to_string(i) + ".jpg\"";
    }
    return list + "]";
}

} // namespace

int main() {
    shibei::testing::LoopbackServer server;
    server.serve("/item.html", Page, "text/html; charset=utf-8");
    const std::string list = photoList();
    server.server().Get("/desc.json", [&list](const httplib::Request&, httplib::Response& answer) {
        std::this_thread::sleep_for(AnswerAfter);
        answer.set_content(list, "application/json");
    });
    server.server().Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& answer) {
        answer.set_content(Jpeg, "image/jpeg");
    });
    server.start();

    shibei::render::OffscreenRequest request;
    request.loopbackOnly = true;
    for (int run = 1; run <= Runs; ++run) {
        request.addresses.push_back(server.url("/item.html?run=" + std::to_string(run)));
    }
    shibei::render::prepareOffscreenEnvironment();
    const auto pages = shibei::render::renderOffscreen(request);

    const int pictures = Photos + 2;
    std::vector<int> times;
    int whole = 0;
    for (const auto& page : pages) {
        const auto found = static_cast<int>(page.item.links.size());
        std::printf("late description run %zu: %d of %d pictures, collected %d ms after the load "
                    "event\n",
                    times.size() + 1, found, pictures, page.collectMs);
        times.push_back(page.collectMs);
        whole += found == pictures ? 1 : 0;
    }
    std::sort(times.begin(), times.end());
    std::printf("late description (answered %lld ms after it is asked), %d runs: collected %d ms "
                "after the load event (median; %d to %d); every picture in %d of %d runs\n",
                static_cast<long long>(AnswerAfter.count()), Runs, times[times.size() / 2],
                times.front(), times.back(), whole, Runs);
    return whole == Runs ? 0 : 1;
}
