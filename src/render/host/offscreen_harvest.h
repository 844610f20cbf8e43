#pragma once

// The rendered harvest without a window: each page is shown in a web view that never reaches a
// screen (offscreen platform), collected, and handed back as plain values. The header holds no
// Qt type, so the command line stays Qt-free in its own code.
//
// Thread: the process's main thread; no QApplication may exist yet or it must be a QApplication.
// Blocks until every page is collected.

#include <string>
#include <vector>

#include "engine/rendered_item.h"
#include "net/cookies.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::render {

struct OffscreenRequest {
    std::vector<text::Text> addresses; // GB18030, as given
    std::vector<net::Cookie> cookies;  // put into the profile before the first page
    bool loopbackOnly = false;         // block every request to a host but 127.0.0.1 (tests)
};

struct RenderedPage {
    text::Text requested;
    bool loaded = false;       // the page (or the page it went to) arrived
    bool loginPage = false;    // it asked for a password or went to a login address
    engine::RenderedItem item; // its address is the one requested
    // How the browser fetched the page's images: its user agent, the page as referer.
    net::FetchExtras extras;
    // The profile's cookies once the page was collected, for the image fetches.
    std::vector<net::Cookie> cookies;
    int collectMs = 0; // from the page's load event to the end of the collection
    // Why the page was cut at a bound, for a note: "loading" (no load event in time: collected
    // as it stood), "time", "scroll steps", "pictures"; empty when it was not.
    std::string cut;
};

// The environment the offscreen web engine needs, set where the caller left it unset: the
// offscreen platform, no GPU, and no sandbox for root. Call before anything of Qt.
void prepareOffscreenEnvironment();

std::vector<RenderedPage> renderOffscreen(const OffscreenRequest& request);

} // namespace shibei::render
