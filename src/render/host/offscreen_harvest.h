#pragma once

// The rendered harvest without a window: each page is shown in a web view that never reaches a
// screen (offscreen platform), collected, and handed back as plain values. The header holds no
// Qt type, so the command line stays Qt-free in its own code.
//
// Thread: the process's main thread; no QApplication may exist yet or it must be a QApplication.
// Blocks until every page is collected. Up to `pages` pages are shown at once in one web engine.

#include <functional>
#include <string>
#include <vector>

#include "net/cookies.h"
#include "rendered_page.h"
#include "text/text.h"

namespace shibei::render {

struct OffscreenRequest {
    std::vector<text::Text> addresses; // GB18030, as given: items, or with shop, item lists
    std::vector<net::Cookie> cookies;  // put into the profile before the first page
    bool loopbackOnly = false;         // block every request to a host but 127.0.0.1 (tests)
    int pages = 1;                     // shown at once, 1..8
    // The browser profile: none (off the record: nothing of the run stays on the disk) unless
    // useProfile; then the window's own (profileFolder empty) or the one in profileFolder
    // (UTF-8), where a login made in a browser lasts.
    bool useProfile = false;
    std::string profileFolder;
    // The addresses are shops' item lists: each is walked for its items, and the items found
    // are rendered, each once.
    bool shop = false;
    std::size_t limit = 0; // render at most this many items (0: all)
    // The mean gap between two item pages of one host, seconds (HostRules); 0: none.
    double waitSeconds = 0;
};

// How a shop's list came: read (its document was there, whether or not its load event came),
// never there, or a login page or the site's verification in its place.
enum class ShopList { Read, NotLoaded, LoginPage, Verification };

// Called on the calling thread while the run goes on.
struct OffscreenHooks {
    // With shop, each list's walk as it ends: the items it found (new ones only), and notes on
    // where a bound cut it. Returning false renders none of the items (they were only to be
    // listed).
    std::function<bool(const text::Text& list, const std::vector<text::Text>& items,
                       const std::vector<std::string>& notes, ShopList state)>
        shopListed;
    // A page begins to load.
    std::function<void(const text::Text& address)> started;
    // A page is collected; pages come in the order they end. One that met its host's push back
    // says so (RenderedPage::pushBack): the host's pages not yet shown are not tried.
    std::function<void(RenderedPage page)> done;
    // An item of a host that pushed back, never shown.
    std::function<void(const text::Text& address, PushBack why)> notTried;
    // Asked before each new page: false holds it back for a moment. Unset: always true.
    std::function<bool()> mayStart;
    // Asked of each item once the items are known (after --limit): true leaves it unshown, the
    // caller has told why (an item whose folder is complete). Unset: every item is shown.
    std::function<bool(const text::Text& address)> skip;
};

// The environment the offscreen web engine needs, set where the caller left it unset: the
// offscreen platform, no GPU, and no sandbox for root. Call before anything of Qt.
void prepareOffscreenEnvironment();

// Runs the request to its end. Empty, or why nothing was run (a profile that another program
// holds, one that cannot be made), in one line.
std::string runOffscreen(const OffscreenRequest& request, const OffscreenHooks& hooks);

// Every page in the order of the addresses, for those that want them all at once.
std::vector<RenderedPage> renderOffscreen(const OffscreenRequest& request);

} // namespace shibei::render
