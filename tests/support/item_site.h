#pragma once

// A small item site for page-job tests, served by a LoopbackServer: a GBK item page that names a
// configuration script and a description page after their markers and links two stylesheets, and
// the images that all of them name. Every address in the texts points back at the same server.
//
// The site also states what a page job makes of it with the format ".jpg", the harvest box
// checked and an empty folder, so the CLI and window tests can check the same outcome.

#include <map>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace shibei::testing {

// Serves body at path with every "{base}" in it replaced by server.base() when a request comes
// in: the port is known only once the server has started. Register before start().
void serveWithBase(LoopbackServer& server, const std::string& path, std::string body,
                   std::string contentType = "text/html; charset=gbk", int status = 200);

class ItemSite {
public:
    // Registers every text and image of the site on server; call before server.start().
    explicit ItemSite(LoopbackServer& server);

    // The item page's address (after start()).
    std::string pageUrl() const;
    // The body served for an image, by file name.
    static std::string imageBody(const std::string& fileName);

    // With ".jpg", harvest on, empty folder: every link the job lists in the image list, in
    // order (full addresses); the stylesheet links it lists, in order; the files it leaves, by
    // name with their bytes; the request targets the server sees, in order.
    std::vector<std::string> listedImages() const;
    std::vector<std::string> listedStylesheets() const;
    std::map<std::string, std::string> savedFiles() const;
    std::vector<std::string> requestTargets() const;

private:
    LoopbackServer& m_server;
};

} // namespace shibei::testing
