// shibei-stalling-site FOLDER: serves the files of FOLDER on a free port of 127.0.0.1 for the
// end-to-end test and prints its origin ("http://127.0.0.1:PORT") as the first line on stdout.
// In .html files every "{{ORIGIN}}" becomes that origin. Every request's target is printed on a
// line of its own as it arrives. A request under /stall/ is never answered: it holds its fetch
// open until the server is killed, so that a job is caught in the middle of a fetch.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex outputMutex;

void announce(const std::string& line) {
    const std::lock_guard lock(outputMutex);
    std::cout << line << std::endl;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 || !std::filesystem::is_directory(argv[1])) {
        std::cerr << "usage: shibei-stalling-site FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = std::filesystem::canonical(argv[1]);
    httplib::Server server;
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "shibei-stalling-site: cannot listen on 127.0.0.1\n";
        return 1;
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);

    server.Get("/stall/.*", [](const httplib::Request& request, httplib::Response&) {
        announce(request.target);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }
    });
    server.Get("/(.*)", [&](const httplib::Request& request, httplib::Response& response) {
        announce(request.target);
        std::error_code error;
        const auto file = std::filesystem::weakly_canonical(root / request.matches[1].str(), error);
        const auto relative = file.lexically_relative(root);
        if (error || relative.empty() || *relative.begin() == ".." ||
            !std::filesystem::is_regular_file(file)) {
            response.status = 404;
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::string body(std::istreambuf_iterator<char>(in), {});
        const bool page = file.extension() == ".html";
        if (page) {
            replaceAll(body, "{{ORIGIN}}", origin);
        }
        response.set_content(body, page ? "text/html" : "image/jpeg");
    });

    announce(origin);
    return server.listen_after_bind() ? 0 : 1;
}
