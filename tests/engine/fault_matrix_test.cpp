// Faulty servers against a whole page job. One server misbehaves in one way (a fault) and stands in
// one place of the job (a role): the image that the saver fetches, the item page, the configuration
// script, the description page or a stylesheet. Everything else comes from a healthy loopback
// server. Each row checks what the job lists, what the folder holds afterwards, and that the job
// made its closing writes.
//
// The rule behind the expectations: a text (page, script, description, stylesheet) is harvested
// as far as it arrived, whatever its status, because a body that broke off midway is kept; an image
// is written only when its response arrived whole with a 2xx status and begins as an image does,
// and then exactly as received. Retries have a table of their own: here each image has one try.

#include "engine/page_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "engine/link_saver.h"
#include "loopback_server.h"
#include "net/fetch.h"
#include "raw_server.h"
#include "recording_view.h"
#include "sockets.h"
#include "temp_dir.h"

namespace shibei::engine {
namespace {

using namespace std::chrono_literals;
using shibei::testing::LoopbackServer;
using shibei::testing::RawEnding;
using shibei::testing::RawReply;
using shibei::testing::RawServer;
using shibei::testing::RecordingView;
using shibei::testing::TempDir;
using Files = std::map<std::string, std::string>;

// Small enough that a test body can go over it; the healthy texts stay far below.
constexpr std::size_t BodyCap = 2048;

enum class Role { Image, Page, Script, Description, Stylesheet };

// What the job gets of a body that the faulty server serves.
enum class Seen {
    Nothing,   // not one whole link (for an image: no file)
    FirstHalf, // the part before the middle
    Whole,     // all of it
    ErrorPage, // the server's error page instead
};

// The body that the faulty server means to serve: two halves, each naming one image of the
// healthy server in the role's own syntax (an image's halves are binary, zero bytes included), and
// the error page that it serves when it answers with an error status.
struct Parts {
    std::string first;
    std::string second;
    std::string errorPage;
    std::string leakFile; // a local file that a redirect to file:// points at
};

// The faulty end of a row. `body` is what the server sends as the whole body, for a row whose
// image arrives whole.
struct Endpoint {
    std::unique_ptr<RawServer> raw;
    std::unique_ptr<LoopbackServer> tls;
    std::string base;
    std::string body;
};

struct Fault {
    const char* name;
    Seen text;
    Seen image;
    std::function<Endpoint(const Parts&)> serve;
    bool tls = false; // served by a TLS server: only where the tests have one
};

std::string head(std::size_t contentLength) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

Endpoint raw(RawReply reply, std::string body = {}) {
    Endpoint endpoint;
    endpoint.raw = std::make_unique<RawServer>(std::move(reply));
    endpoint.base = endpoint.raw->url("");
    endpoint.body = std::move(body);
    return endpoint;
}

Endpoint errorStatus(const std::string& statusLine, const Parts& parts) {
    return raw({"HTTP/1.0 " + statusLine + "\r\nContent-Type: text/html\r\nContent-Length: " +
                std::to_string(parts.errorPage.size()) + "\r\n\r\n" + parts.errorPage});
}

Endpoint redirect(const std::string& location) {
    return raw({"HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"});
}

// Longer than the cap, and harmless in every role's syntax.
const std::string Filler(2 * BodyCap, ' ');

const Fault Faults[] = {
    {"Healthy", Seen::Whole, Seen::Whole,
     [](const Parts& p) {
         return raw({head(p.first.size() + p.second.size()) + p.first + p.second},
                    p.first + p.second);
     }},
    {"ConnectionRefused", Seen::Nothing, Seen::Nothing,
     [](const Parts&) {
         Endpoint endpoint;
         endpoint.base =
             "http://127.0.0.1:" + std::to_string(shibei::testing::closedLoopbackPort());
         return endpoint;
     }},
    // Half of the first link, no closing byte: what a reset lets through holds no whole link.
    {"ResetMidway", Seen::Nothing, Seen::Nothing,
     [](const Parts& p) {
         return raw({head(p.first.size() + p.second.size()) + p.first.substr(0, p.first.size() / 2),
                     RawEnding::Reset});
     }},
    {"SilentAfterAccept", Seen::Nothing, Seen::Nothing,
     [](const Parts&) {
         return raw({"", RawEnding::Stall, 30s});
     }},
    {"StallMidway", Seen::FirstHalf, Seen::Nothing,
     [](const Parts& p) {
         return raw({head(p.first.size() + p.second.size()) + p.first, RawEnding::Stall, 30s});
     }},
    // An announced length over the cap only sizes the reads: what arrives is read up to the cap.
    {"LengthOverCap", Seen::FirstHalf, Seen::Nothing,
     [](const Parts& p) {
         const std::string body = p.first + Filler + p.second;
         return raw({head(body.size()) + body});
     }},
    {"StreamOverCap", Seen::FirstHalf, Seen::Nothing,
     [](const Parts& p) { return raw({"HTTP/1.0 200 OK\r\n\r\n" + p.first + Filler + p.second}); }},
    // The response ends where its length says; the bytes after it are not part of it.
    {"LengthSaysLess", Seen::FirstHalf, Seen::FirstHalf,
     [](const Parts& p) { return raw({head(p.first.size()) + p.first + p.second}); }},
    {"LengthSaysMore", Seen::Whole, Seen::Nothing,
     [](const Parts& p) {
         return raw({head(p.first.size() + p.second.size() + 100) + p.first + p.second});
     }},
    {"RedirectLoop", Seen::Nothing, Seen::Nothing, [](const Parts&) { return redirect("/again"); }},
    {"RedirectToFile", Seen::Nothing, Seen::Nothing,
     [](const Parts& p) { return redirect("file://" + p.leakFile); }},
    {"RedirectToFtp", Seen::Nothing, Seen::Nothing,
     [](const Parts&) { return redirect("ftp://127.0.0.1/pub/x.jpg"); }},
    {"NotFound", Seen::ErrorPage, Seen::Nothing,
     [](const Parts& p) { return errorStatus("404 Not Found", p); }},
    {"ServerError", Seen::ErrorPage, Seen::Nothing,
     [](const Parts& p) { return errorStatus("500 Internal Server Error", p); }},
    // No CA is configured for the test's own: the system's trust store does not know it.
    {"UntrustedCertificate", Seen::Nothing, Seen::Nothing,
     [](const Parts& p) {
         const std::string tls = SHIBEI_TEST_DATA_DIR "/tls/";
         Endpoint endpoint;
         endpoint.tls = std::make_unique<LoopbackServer>(tls + "server.pem", tls + "server.key");
         const std::string body = p.first + p.second;
         endpoint.tls->server().Get(".*", [body](const httplib::Request&, httplib::Response& r) {
             r.set_content(body, "application/octet-stream");
         });
         endpoint.tls->start();
         endpoint.base = endpoint.tls->base();
         return endpoint;
     },
     true},
    // A text ends at its first zero byte; an image keeps every byte.
    {"ZeroByteInBody", Seen::FirstHalf, Seen::Whole,
     [](const Parts& p) {
         const std::string body = p.first + std::string(1, '\0') + p.second;
         return raw({head(body.size()) + body}, body);
     }},
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

const char* roleName(Role role) {
    switch (role) {
    case Role::Image:
        return "Image";
    case Role::Page:
        return "Page";
    case Role::Script:
        return "Script";
    case Role::Description:
        return "Description";
    case Role::Stylesheet:
        return "Stylesheet";
    }
    return "?";
}

void PrintTo(Role role, std::ostream* out) {
    *out << roleName(role);
}

// How the role's text names an image.
std::string markup(Role role, const std::string& link) {
    switch (role) {
    case Role::Script:
        return "var pic = \"" + link + "\";\n";
    case Role::Stylesheet:
        return ".pic{background:url(" + link + ")}\n";
    default:
        return "<img src=\"" + link + "\">\n";
    }
}

std::string imageBody(const std::string& name) {
    return "\xff\xd8\xff image " + name;
}

class FaultMatrixTest : public ::testing::TestWithParam<std::tuple<Role, Fault>> {
protected:
    FaultMatrixTest() {
        // One request per connection: stopping the server would otherwise wait out the
        // keep-alive time of the connection that this thread's fetches leave open.
        healthy.server().set_keep_alive_max_count(1);
        for (const char* name :
             {"page.jpg", "after.jpg", "one.jpg", "two.jpg", "oops.jpg", "leak.jpg"}) {
            healthy.serve(std::string("/img/") + name, imageBody(name));
        }
        // The page names the faulty server, whose address is known only once the healthy one
        // runs: the healthy server's addresses are in the faulty server's bodies.
        healthy.server().Get("/item.htm", [this](const httplib::Request&, httplib::Response& r) {
            std::lock_guard lock(pageMutex);
            r.set_content(pageText, "text/html");
        });
        healthy.start();
    }

    void SetUp() override {
        net::FetchLimits limits;
        limits.connectTimeout = 2s;
        limits.stallWindow = 1s;
        limits.maxBodyBytes = BodyCap;
        net::setFetchLimitsForTesting(limits);
        view.folder = folder.str();
        view.tries = 1;
    }
    void TearDown() override { net::setFetchLimitsForTesting(net::FetchLimits{}); }

    std::string img(const std::string& name) const { return healthy.url("/img/" + name); }

    Parts partsFor(Role role) const {
        Parts parts;
        if (role == Role::Image) {
            parts.first = std::string("GIF89a\0\x01 first half|", 20);
            parts.second = std::string("second half\0\xff", 13);
        } else {
            parts.first = markup(role, img("one.jpg"));
            parts.second = markup(role, img("two.jpg"));
        }
        parts.errorPage =
            "<html><body><h1>Error</h1>\n" + markup(role, img("oops.jpg")) + "</body></html>\n";
        parts.leakFile = (elsewhere.path() / "secret.txt").string();
        return parts;
    }

    // The item page of the healthy server, pointing at the faulty one in the role's place.
    std::string itemPage(Role role, const std::string& faulty) const {
        std::string page = "<html><body>\n" + markup(Role::Page, img("page.jpg"));
        switch (role) {
        case Role::Image:
            page +=
                markup(Role::Page, faulty + "/img/bad.jpg") + markup(Role::Page, img("after.jpg"));
            break;
        case Role::Script:
            page += "<script>g_config.dynamicScript(\"" + faulty + "/config.js\")</script>\n";
            break;
        case Role::Description:
            page += "<script>var g = {\"descUrl\":\"" + faulty + "/desc.htm\"};</script>\n";
            break;
        case Role::Stylesheet:
            page += "<link rel=\"stylesheet\" href=\"" + faulty + "/shop.css\">\n";
            break;
        case Role::Page:
            break;
        }
        return page + "</body></html>\n";
    }

    // The page is set by the test's thread and read by the server's; both outlive the server.
    std::mutex pageMutex;
    std::string pageText;
    LoopbackServer healthy;
    TempDir folder;
    TempDir elsewhere;
    RecordingView view;
};

TEST_P(FaultMatrixTest, JobListsWhatArrivedWritesOnlyWholeImagesAndEnds) {
    const auto& [role, fault] = GetParam();
    if (fault.tls && !LoopbackServer::TlsBuilt) {
        GTEST_SKIP() << "no TLS server in this build";
    }
    const Parts parts = partsFor(role);
    // What a fetch would find if it ever followed a redirect to file://: one more image link.
    elsewhere.writeFile("secret.txt", markup(role, img("leak.jpg")));
    Endpoint faulty = fault.serve(parts);
    {
        std::lock_guard lock(pageMutex);
        pageText = itemPage(role, faulty.base);
    }

    view.address = role == Role::Page ? faulty.base + "/item.htm" : healthy.url("/item.htm");
    pageJob(view);

    std::vector<std::string> listed;
    Files files;
    std::string stylesheets;
    if (role == Role::Image) {
        listed = {img("page.jpg"), faulty.base + "/img/bad.jpg", img("after.jpg")};
        files = {{"page.jpg", imageBody("page.jpg")}, {"after.jpg", imageBody("after.jpg")}};
        const std::map<Seen, std::string> written = {{Seen::FirstHalf, parts.first},
                                                     {Seen::Whole, faulty.body},
                                                     {Seen::ErrorPage, parts.errorPage}};
        if (fault.image != Seen::Nothing) {
            files["bad.jpg"] = written.at(fault.image);
        }
    } else {
        if (role != Role::Page) {
            listed.push_back(img("page.jpg"));
        }
        const std::map<Seen, std::vector<std::string>> harvested = {
            {Seen::Nothing, {}},
            {Seen::FirstHalf, {"one.jpg"}},
            {Seen::Whole, {"one.jpg", "two.jpg"}},
            {Seen::ErrorPage, {"oops.jpg"}}};
        for (const std::string& name : harvested.at(fault.text)) {
            listed.push_back(img(name));
        }
        for (const std::string& link : listed) {
            const std::string name = link.substr(link.rfind('/') + 1);
            files[name] = imageBody(name);
        }
        if (role == Role::Stylesheet) {
            stylesheets = faulty.base + "/shop.css\r\n\r\n";
        }
    }

    std::string imageList;
    for (const std::string& link : listed) {
        imageList += link + "\r\n";
    }
    EXPECT_EQ(view.imageList(), imageList);
    EXPECT_EQ(view.stylesheetList(), stylesheets);
    EXPECT_EQ(folder.contents(), files);
    // Every listed link was absent: each one is either a file written or a failure.
    EXPECT_EQ(view.callsOf("ended").size(), listed.size());
    EXPECT_EQ(view.calls().back(), "jobFinished " + std::to_string(files.size()) +
                                       " saved, 0 already there, " +
                                       std::to_string(listed.size() - files.size()) + " failed");
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrixTest,
                         ::testing::Combine(::testing::Values(Role::Image, Role::Page, Role::Script,
                                                              Role::Description, Role::Stylesheet),
                                            ::testing::ValuesIn(Faults)),
                         [](const ::testing::TestParamInfo<std::tuple<Role, Fault>>& info) {
                             return std::string(roleName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace shibei::engine
