#pragma once

// A rendered page as plain values. No Qt type: the command line takes these from the rendering
// module.

#include <string>
#include <utility>
#include <vector>

#include "engine/item_saving.h"
#include "engine/rendered_item.h"
#include "net/cookies.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::render {

// Why a site would not show its pages to this run any more: the page itself and every page of its
// host not yet shown are left for a later run (or, in the window, until the seller has answered).
enum class PushBack {
    None,
    Verification, // the site asked for verification (a slider, a captcha)
    Login,        // a login wall came after earlier pages of that host had answered
};

struct RenderedPage {
    text::Text requested;
    bool loaded = false;       // the page (or the page it went to) arrived
    bool loginPage = false;    // it asked for a password or went to a login address
    bool verification = false; // the site asked for verification instead of the page
    // Set by the batch (page_batch.h): the page shows that its host pushes back.
    PushBack pushBack = PushBack::None;
    // Its address is the one requested, unless the page went to another item (movedTo): then
    // the address it ended on, and that item's id.
    engine::RenderedItem item;
    text::Text movedTo; // the id of the other item that the page went to; empty: it stayed
    // How the browser fetched the page's images: its user agent, the page as referer.
    net::FetchExtras extras;
    // The profile's cookies once the page was collected, for the image fetches.
    std::vector<net::Cookie> cookies;
    int collectMs = 0; // from the page's load event to the end of the collection
    // Why the page was cut at a bound, for a note: "loading" (no load event in time: collected
    // as it stood), "time", "scroll steps", "pictures", "renderer" (its renderer process ended:
    // a crash, or its script's memory bound); empty when it was not.
    std::string cut;
};

// The page as the item saving takes it (engine/item_saving.h); the options, the long picture and
// the captions are the front end's.
inline engine::ItemSaveRequest saveRequestOf(RenderedPage page) {
    engine::ItemSaveRequest request;
    request.item = std::move(page.item);
    request.extras = std::move(page.extras);
    request.cookies = std::move(page.cookies);
    request.loaded = page.loaded;
    request.loginPage = page.loginPage;
    request.verification = page.verification;
    request.cut = std::move(page.cut);
    return request;
}

} // namespace shibei::render
