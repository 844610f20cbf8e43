// shibei-sample-site [--log] [--stall-under PREFIX [--stall-for SECONDS]] [--trickle-under PREFIX]
//                    [--second-origin] [--cookie-wall PATH]... [--delay PATH=MS]...
//                    [--referer-only PREFIX]... FOLDER:
// serves the files of FOLDER on a free port of 127.0.0.1 and prints its address
// ("http://127.0.0.1:PORT") as the first line on stdout. In .html, .css, .js and .json files every
// "{{ORIGIN}}" is replaced by that address and every "{{HOST}}" by "127.0.0.1:PORT", so the
// pages link to this server's own images, and "{{CALLBACK}}" by the request's callback=
// parameter, so that a file answers a JSONP request under the name the page's loader chose. A
// folder's address ("/h5/mtop.detail/6.0/?callback=...") is answered with its index.html, or
// else its index.js. .html is served as GBK, or as UTF-8 where the page declares
// charset="utf-8" in its first 1024 bytes, as mobile pages do. Runs until it is killed.
//
// For the end-to-end test: --log prints every request's target on a line of its own as it
// arrives; a request under --stall-under PREFIX is never answered, so that a job is caught in the
// middle of a fetch, or, with --stall-for SECONDS, answered as any other after that long, so that
// a job ends a moment later. A file under --trickle-under PREFIX is answered with its whole length
// announced and its first half sent, then nothing more, so that a job is caught in the middle of
// writing it.
//
// For today's pages (samples/today): --second-origin serves the same folder on a second port too,
// printed as the second line and named by "{{ORIGIN2}}" and "{{HOST2}}", so that a page can hold a
// cross-origin frame; --cookie-wall PATH answers PATH with a redirect to /login.html (its query
// kept in the login's next=) unless the request carries the cookie session=ok: PATH whatever its
// query, or, where it has a query ("/shop/item.html?id=700128"), only that path with exactly that
// query, so that a shop may wall some of its items; given several times, each is a wall;
// --delay PATH=MS answers PATH only after MS milliseconds, as a slow description service would;
// --redirect PATH=TARGET answers PATH (its query ignored) with a 302 to TARGET;
// --swap PATH=FILE answers PATH (its query ignored) with FILE of the folder, status 200, as a site
// answers a client it wants verified with its captcha at the page's own address;
// --lifted-by PATH: once PATH has been asked for, every --cookie-wall, --redirect and --swap
// stands down, as a site's verification does once a person has answered it;
// an image address with a CDN variant suffix ("X.jpg_60x60.jpg_.webp") is answered with the image
// X.jpg, and a query is no part of the file's name.
//
// For the pages of samples/mobile, samples/offer and samples/market: a request under
// --referer-only PREFIX whose Referer is no address of this site is answered as a picture CDN
// answers a hotlinker: with FOLDER/hotlink.jpg (status 200, a stand-in that is no picture of the
// item) where the folder has one, else with 403; given several times, each prefix is so.
// samples/trial is a storefront's server-rendered page whose pictures and video come from a
// CDN: it is served with --second-origin, "{{ORIGIN2}}" standing for the CDN.
//
// samples/today/shop is a small shop under /shop/: its item list (list.html, three pages) and
// one item page for all its items (item.html?id=..., drawn from items.js); the tests wall three
// of its items with --cookie-wall, as tests/data/sample-shop.txt says.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/full_size.h"

namespace {

const std::map<std::string, std::string> ContentTypes = {
    {".html", "text/html; charset=gbk"},
    {".css", "text/css"},
    {".js", "application/javascript"},
    {".json", "application/json"},
    {".jpg", "image/jpeg"},
    {".gif", "image/gif"},
    {".png", "image/png"},
    {".mp4", "video/mp4"},
};

bool isTemplate(const std::string& extension) {
    return extension == ".html" || extension == ".css" || extension == ".js" ||
           extension == ".json";
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The placeholders of the pages and what they stand for.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

// The target as a query value: enough escaping for the login's next= to come back whole.
std::string asQueryValue(const std::string& target) {
    std::string escaped;
    for (const char c : target) {
        if (c == '?' || c == '&' || c == '=' || c == '%' || c == '#' || c == '+') {
            static const char Hex[] = "0123456789ABCDEF";
            escaped += '%';
            escaped += Hex[static_cast<unsigned char>(c) >> 4];
            escaped += Hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A wall with a query holds that one target, as the browser sends it; one without, its path.
bool isWalled(const std::vector<std::string>& walls, const httplib::Request& request) {
    return std::any_of(walls.begin(), walls.end(), [&request](const std::string& wall) {
        return wall.find('?') != std::string::npos ? request.target == wall : request.path == wall;
    });
}

bool hasSessionCookie(const httplib::Request& request) {
    const std::string cookies = "; " + request.get_header_value("Cookie") + ";";
    return cookies.find("; session=ok;") != std::string::npos;
}

bool underAny(const std::vector<std::string>& prefixes, const std::string& path) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&path](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
}

// A CDN that keeps its pictures for its own pages looks at the Referer's origin only, as the
// browser sends no more of it across origins.
bool refersToSite(const httplib::Request& request, const std::vector<std::string>& origins) {
    const std::string referer = request.get_header_value("Referer");
    return std::any_of(origins.begin(), origins.end(), [&referer](const std::string& origin) {
        return referer.rfind(origin + "/", 0) == 0 || referer == origin;
    });
}

bool declaresUtf8(const std::string& page) {
    std::string head = page.substr(0, 1024);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.find("charset=\"utf-8\"") != std::string::npos ||
           head.find("charset=utf-8") != std::string::npos;
}

std::mutex outputMutex; // request lines come from the server's worker threads

void announce(const std::string& line) {
    const std::lock_guard lock(outputMutex);
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    bool log = false;
    std::string stallPrefix;
    std::string tricklePrefix;
    int stallSeconds = 0; // 0: for ever
    std::string folder;
    bool secondOrigin = false;
    std::vector<std::string> cookieWalls;
    std::map<std::string, int> delays;            // path -> milliseconds
    std::map<std::string, std::string> redirects; // path -> where it sends
    std::map<std::string, std::string> swaps;     // path -> the file that answers it
    std::string liftedBy;
    std::atomic<bool> lifted = false;
    std::vector<std::string> refererOnly;
    bool usage = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--log") {
            log = true;
        } else if (arguments[i] == "--second-origin") {
            secondOrigin = true;
        } else if (arguments[i] == "--cookie-wall" && i + 1 < arguments.size()) {
            cookieWalls.push_back(arguments[++i]);
        } else if (arguments[i] == "--referer-only" && i + 1 < arguments.size()) {
            refererOnly.push_back(arguments[++i]);
        } else if (arguments[i] == "--stall-under" && i + 1 < arguments.size()) {
            stallPrefix = arguments[++i];
        } else if (arguments[i] == "--trickle-under" && i + 1 < arguments.size()) {
            tricklePrefix = arguments[++i];
        } else if (arguments[i] == "--delay" && i + 1 < arguments.size()) {
            const std::string& delay = arguments[++i];
            const std::size_t equals = delay.rfind('=');
            if (equals == std::string::npos || equals == 0) {
                usage = true;
                break;
            }
            delays[delay.substr(0, equals)] = std::max(0, std::atoi(delay.c_str() + equals + 1));
        } else if (arguments[i] == "--redirect" && i + 1 < arguments.size()) {
            const std::string& redirect = arguments[++i];
            const std::size_t equals = redirect.find('=');
            if (equals == std::string::npos || equals == 0) {
                usage = true;
                break;
            }
            redirects[redirect.substr(0, equals)] = redirect.substr(equals + 1);
        } else if (arguments[i] == "--swap" && i + 1 < arguments.size()) {
            const std::string& swap = arguments[++i];
            const std::size_t equals = swap.find('=');
            if (equals == std::string::npos || equals == 0) {
                usage = true;
                break;
            }
            swaps[swap.substr(0, equals)] = swap.substr(equals + 1);
        } else if (arguments[i] == "--lifted-by" && i + 1 < arguments.size()) {
            liftedBy = arguments[++i];
        } else if (arguments[i] == "--stall-for" && i + 1 < arguments.size()) {
            stallSeconds = std::max(1, std::atoi(arguments[++i].c_str()));
        } else if (folder.empty()) {
            folder = arguments[i];
        } else {
            folder.clear();
            break;
        }
    }
    if (usage || folder.empty() || !std::filesystem::is_directory(folder)) {
        std::cerr
            << "usage: shibei-sample-site [--log] [--stall-under PREFIX [--stall-for SECONDS]]"
               " [--trickle-under PREFIX] [--second-origin] [--cookie-wall PATH]..."
               " [--delay PATH=MS]... [--redirect PATH=TARGET]... [--swap PATH=FILE]..."
               " [--lifted-by PATH] [--referer-only PREFIX]... FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = std::filesystem::canonical(folder);
    httplib::Server server;
    httplib::Server second;
    const int port = server.bind_to_any_port("127.0.0.1");
    const int secondPort = secondOrigin ? second.bind_to_any_port("127.0.0.1") : 0;
    if (port <= 0 || (secondOrigin && secondPort <= 0)) {
        std::cerr << "shibei-sample-site: cannot listen on 127.0.0.1\n";
        return 1;
    }
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string origin = "http://" + host;
    const std::string secondHost = "127.0.0.1:" + std::to_string(secondPort);
    const Placeholders placeholders = {{"{{ORIGIN2}}", "http://" + secondHost},
                                       {"{{HOST2}}", secondHost},
                                       {"{{ORIGIN}}", origin},
                                       {"{{HOST}}", host}};

    const std::vector<std::string> origins = {origin, "http://" + secondHost};

    const auto handler = [&](const httplib::Request& request, httplib::Response& response) {
        if (log) {
            announce(request.target);
        }
        if (!stallPrefix.empty() && request.path.rfind(stallPrefix, 0) == 0) {
            if (stallSeconds > 0) {
                std::this_thread::sleep_for(std::chrono::seconds(stallSeconds));
            } else {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::seconds(60));
                }
            }
        }
        if (!liftedBy.empty() && request.path == liftedBy) {
            lifted = true;
        }
        const bool walls = !lifted;
        if (walls && isWalled(cookieWalls, request) && !hasSessionCookie(request)) {
            response.set_redirect("/login.html?next=" + asQueryValue(request.target));
            return;
        }
        if (const auto redirect = redirects.find(request.path);
            walls && redirect != redirects.end()) {
            response.set_redirect(redirect->second);
            return;
        }
        if (const auto delay = delays.find(request.path); delay != delays.end()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay->second));
        }
        const auto swap = walls ? swaps.find(request.path) : swaps.end();
        const std::string wanted =
            swap != swaps.end() ? swap->second
                                : shibei::engine::fullSizeOf(request.matches[1].str()).address;
        std::error_code error;
        auto file = std::filesystem::weakly_canonical(root / wanted, error);
        if (!error && std::filesystem::is_directory(file)) {
            file /=
                std::filesystem::is_regular_file(file / "index.html") ? "index.html" : "index.js";
        }
        if (underAny(refererOnly, request.path) && !refersToSite(request, origins)) {
            file = root / "hotlink.jpg";
            if (!std::filesystem::is_regular_file(file)) {
                response.status = 403;
                return;
            }
        }
        const auto relative = file.lexically_relative(root);
        if (error || relative.empty() || *relative.begin() == ".." ||
            !std::filesystem::is_regular_file(file)) {
            response.status = 404;
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::string body(std::istreambuf_iterator<char>(in), {});
        const std::string extension = file.extension().string();
        if (isTemplate(extension)) {
            for (const auto& [name, value] : placeholders) {
                replaceAll(body, name, value);
            }
            replaceAll(body, "{{CALLBACK}}",
                       request.has_param("callback") ? request.get_param_value("callback")
                                                     : "callback");
        }
        const auto type = ContentTypes.find(extension);
        std::string contentType =
            type != ContentTypes.end() ? type->second : "application/octet-stream";
        if (extension == ".html" && declaresUtf8(body)) {
            contentType = "text/html; charset=utf-8";
        }
        if (!tricklePrefix.empty() && request.path.rfind(tricklePrefix, 0) == 0) {
            const std::size_t half = body.size() / 2;
            response.set_content_provider(
                body.size(), contentType,
                [body = std::move(body), half](std::size_t offset, std::size_t,
                                               httplib::DataSink& sink) {
                    if (offset < half) {
                        sink.write(body.data() + offset, half - offset);
                    } else {
                        std::this_thread::sleep_for(std::chrono::seconds(60));
                    }
                    return true;
                });
            return;
        }
        response.set_content(body, contentType);
    };
    server.Get(R"(/(.*))", handler);

    announce(origin);
    if (secondOrigin) {
        second.Get(R"(/(.*))", handler);
        announce("http://" + secondHost);
        std::thread([&second] { second.listen_after_bind(); }).detach();
    }
    return server.listen_after_bind() ? 0 : 1;
}
