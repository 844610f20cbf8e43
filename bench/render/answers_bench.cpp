// What keeping the page's request answers costs: a data-driven item page (its gallery, colours and
// description drawn from 30 JSON answers, 5 JSONP answers and an XMLHttpRequest, 150 lazy
// pictures) collected offscreen with the answers kept and without, in alternating child
// processes, 4 pages each. Prints the median time from the load event to the end of the
// collection each way and their ratio (kept / not kept).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "offscreen_harvest.h"

namespace {

// Each round runs one child without the answers kept and one with them, so each way gets Rounds *
// PagesPerChild = 3 * 4 = 12 timings for its median.
constexpr int Rounds = 3;
constexpr int PagesPerChild = 4;
// With Lazy = 150, each of the 30 part answers lists 150 / 30 = 5 lazy pictures, so the
// description asks for 150 pictures in all.
constexpr int Parts = 30;
constexpr int Callbacks = 5;
constexpr int Lazy = 150;

// The same body is served for every /img/ address: a short prefix followed by 8000 filler bytes.
const std::string Jpeg = "\xff\xd8\xff\xe0-BENCH" + std::string(8000, 'j');

// PARTS and CALLBACKS are placeholders that child() replaces with numbers before serving. The
// gallery pictures load at once, and the description pictures load only when the
// IntersectionObserver sees them. Nothing reads the XMLHttpRequest's answer, so that answer
// matters only as one more answer that is kept or not.
const char* const Page = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>商品详情</title>
<style>img { display: block; width: 400px; height: 300px; }</style></head><body>
<div id="gallery"></div><ul id="sku"></ul><div id="desc"></div>
<script>
(function () {
    var lazy = new IntersectionObserver(function (entries) {
        entries.forEach(function (e) {
            if (e.isIntersecting) { e.target.src = e.target.dataset.src; lazy.unobserve(e.target); }
        });
    });
    function picture(box, address, eager) {
        var img = document.createElement("img");
        if (eager) img.src = address; else { img.dataset.src = address; lazy.observe(img); }
        box.appendChild(img);
    }
    fetch("/api/detail.json").then(function (a) { return a.json(); }).then(function (data) {
        data.item.images.forEach(function (p) { picture(document.getElementById("gallery"), p, true); });
        var parts = [];
        for (var i = 0; i < PARTS; ++i) parts.push(fetch("/api/part.json?n=" + i).then(function (a) { return a.json(); }));
        return Promise.all(parts);
    }).then(function (parts) {
        parts.forEach(function (part) {
            part.pictures.forEach(function (p) { picture(document.getElementById("desc"), p, false); });
        });
    });
    for (var j = 0; j < CALLBACKS; ++j) {
        window["jsonp" + j] = function (data) {
            var li = document.createElement("li");
            li.textContent = data.name;
            document.getElementById("sku").appendChild(li);
        };
        var script = document.createElement("script");
        script.src = "/api/gateway.js?callback=jsonp" + j;
        document.head.appendChild(script);
    }
    var xhr = new XMLHttpRequest();
    xhr.open("GET", "/api/part.json?n=999");
    xhr.send();
})();
</script></body></html>)";

// Builds eight gallery addresses, /img/main_0.jpg to /img/main_7.jpg, and adds a 100000-byte
// padding field so the answer has real weight.
std::string detail() {
    std::string images;
    for (int i = 0; i < 8; ++i) {
        images += std::string(i > 0 ? "," : "") + "\"/img/main_" + std::to_string(i) + ".jpg\"";
    }
    // Padding as real answers carry it: prices, services, texts.
    return R"({"item": {"itemId": "600100200300", "title": "标题", "images": [)" + images +
           R"(]}, "extra": ")" + std::string(100000, 'p') + "\"}";
}

// Builds Lazy / Parts = 5 addresses, /img/desc_n_0.jpg to /img/desc_n_4.jpg, plus a 20000-byte
// text. The XMLHttpRequest's n = 999 gets an answer of the same shape.
std::string part(int n) {
    std::string pictures;
    for (int i = 0; i < Lazy / Parts; ++i) {
        pictures += std::string(i > 0 ? "," : "") + "\"/img/desc_" + std::to_string(n) + "_" +
                    std::to_string(i) + ".jpg\"";
    }
    return "{\"pictures\": [" + pictures + "], \"text\": \"" + std::string(20000, 't') + "\"}";
}

// Sets the keep switch before anything is prepared or rendered. It then serves the page and its
// answers on loopback, renders four addresses, and prints one "ms links" line per page for main to
// read.
int child(bool keep) {
    setenv("SHIBEI_RENDER_KEEP_ANSWERS", keep ? "1" : "0", 1);
    shibei::testing::LoopbackServer server;
    std::string page = Page;
    // Each placeholder occurs once in Page. The replaced lengths, 5 and 9, are the lengths of
    // "PARTS" and "CALLBACKS".
    page.replace(page.find("PARTS"), 5, std::to_string(Parts));
    page.replace(page.find("CALLBACKS"), 9, std::to_string(Callbacks));
    server.serve("/item.html", page, "text/html; charset=utf-8");
    server.serve("/api/detail.json", detail(), "application/json");
    server.server().Get(
        "/api/part.json", [](const httplib::Request& request, httplib::Response& answer) {
            // A missing or non-numeric n becomes 0 through atoi, which still gives a valid part
            // answer.
            answer.set_content(part(std::atoi(request.get_param_value("n").c_str())),
                               "application/json");
        });
    server.server().Get("/api/gateway.js",
                        [](const httplib::Request& request, httplib::Response& answer) {
                            // A JSONP answer: the JSON is wrapped in a call named by the callback
                            // parameter, so callback=jsonp3 gives jsonp3({...}). That call runs
                            // the window function the page set up.
                            answer.set_content(request.get_param_value("callback") +
                                                   "({\"name\": \"颜色\", \"pad\": \"" +
                                                   std::string(20000, 'c') + "\"})",
                                               "application/javascript");
                        });
    // The pattern is a regular expression, so every path under /img/ gets the same picture.
    server.server().Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& answer) {
        answer.set_content(Jpeg, "image/jpeg");
    });
    server.start();

    shibei::render::prepareOffscreenEnvironment();
    shibei::render::OffscreenRequest request;
    request.loopbackOnly = true;
    // The query n differs for each page, so the four renders have distinct addresses.
    for (int i = 0; i < PagesPerChild; ++i) {
        request.addresses.push_back(server.url("/item.html?n=" + std::to_string(i)));
    }
    for (const auto& rendered : shibei::render::renderOffscreen(request)) {
        // Each line holds a time and a link count, the exact "%d %zu" form that main parses with
        // fscanf.
        std::printf("%d %zu\n", rendered.collectMs, rendered.item.links.size());
    }
    return 0;
}

// Takes its own copy to sort. With an even count it picks the upper middle, so 12 values give
// index 6; an empty list gives 0.
int median(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // The child mode is the same program started with "--child 0" or "--child 1".
    if (argc == 3 && std::string(argv[1]) == "--child") {
        return child(std::string(argv[2]) == "1");
    }
    // Run from a shell by popen: the shell's /proc/self/exe is no longer this program.
    char self[4096] = {};
    // readlink does not add a terminator. The zero-filled buffer, read with sizeof - 1, keeps the
    // last byte as one.
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        return 1;
    }
    // Both arrays are indexed by keep: [0] holds the runs without the answers kept, [1] the runs
    // with them.
    std::vector<int> times[2];
    std::size_t pictures[2] = {0, 0};
    for (int round = 0; round < Rounds; ++round) {
        // Within each round the two ways alternate, so any drift over time falls on both.
        for (const int keep : {0, 1}) {
            // The path is put in single quotes so the shell passes it as one word.
            const std::string command =
                "'" + std::string(self) + "' --child " + std::to_string(keep);
            FILE* out = ::popen(command.c_str(), "r");
            if (out == nullptr) {
                return 1;
            }
            int ms = 0;
            std::size_t found = 0;
            // Reading stops at the end of output or at the first line not in the "ms links" form.
            while (std::fscanf(out, "%d %zu", &ms, &found) == 2) {
                times[keep].push_back(ms);
                // Keeps the largest link count any page of that way reported.
                pictures[keep] = std::max(pictures[keep], found);
            }
            // A failed or killed child makes the whole benchmark return 1, and nothing is printed.
            if (::pclose(out) != 0) {
                return 1;
            }
        }
    }
    const int without = median(times[0]);
    const int with = median(times[1]);
    std::printf("data-driven item page, %d pages each way: collected %d ms after the load event "
                "without the answers kept, %d ms with them (median; %zu and %zu pictures): "
                "%.3f\n",
                Rounds * PagesPerChild, without, with, pictures[0], pictures[1],
                without > 0 ? static_cast<double>(with) / without : 0.0);
    return 0;
}
