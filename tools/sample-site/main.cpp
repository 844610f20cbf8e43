// shibei-sample-site FOLDER: serves the files of FOLDER on a free port of 127.0.0.1 and prints
// its address ("http://127.0.0.1:PORT") as the first line on stdout. In .html, .css and .js files
// every "{{ORIGIN}}" is replaced by that address, so the pages link to this server's own images.
// Runs until it is killed.

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

namespace {

const std::map<std::string, std::string> ContentTypes = {
    {".html", "text/html; charset=gbk"},
    {".css", "text/css"},
    {".js", "application/javascript"},
    {".jpg", "image/jpeg"},
    {".gif", "image/gif"},
    {".png", "image/png"},
};

bool isTemplate(const std::string& extension) {
    return extension == ".html" || extension == ".css" || extension == ".js";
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
        std::cerr << "usage: shibei-sample-site FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = std::filesystem::canonical(argv[1]);
    httplib::Server server;
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "shibei-sample-site: cannot listen on 127.0.0.1\n";
        return 1;
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);

    server.Get(R"(/(.*))", [&](const httplib::Request& request, httplib::Response& response) {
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
        const std::string extension = file.extension().string();
        if (isTemplate(extension)) {
            replaceAll(body, "{{ORIGIN}}", origin);
        }
        const auto type = ContentTypes.find(extension);
        response.set_content(body, type != ContentTypes.end() ? type->second
                                                              : "application/octet-stream");
    });

    std::cout << origin << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
