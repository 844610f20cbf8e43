#pragma once

// Saving a rendered item: the one way from a collected page to its item folder, for the command
// line's --render, 批量下载 and the browser window's picker alike. It plans the item, tells why
// nothing is saved when nothing is planned, puts the browser's cookies into the fetch session,
// runs the item job as the browser fetched the page, and stacks the description into
// 详情/长图.jpg when asked. The front ends keep only their captions.
//
// Thread: the caller's, which becomes the item job's thread (a worker of the window's, the
// command line's saving thread).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/item_job.h"
#include "engine/item_plan.h"
#include "engine/job_view.h"
#include "engine/long_picture.h"
#include "engine/rendered_item.h"
#include "net/cookies.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::engine {

// Why an item saved nothing at all.
enum class ItemFailure {
    None,      // planned and saved, though pictures of it may have failed one by one
    NotLoaded, // the page did not load
    TimedOut,  // the page did not answer in time
    LoginPage, // it asked for a password or went to a login address
    // It showed the site's verification (a slider, a captcha) instead of the item: whatever
    // pictures that page shows are never the item's.
    Verification,
    NoImage, // it showed no picture of the item (or the picker's ticks left none)
};

struct ItemSaveRequest {
    RenderedItem item;
    ItemOptions options;
    // The picker's ticks, one per link; none: the command line's rules decide.
    std::optional<std::vector<bool>> chosen;
    // How the browser fetched the page's images: its user agent, the page as referer; and its
    // cookies, which go into the browser's jar.
    net::FetchExtras extras;
    std::vector<net::Cookie> cookies;
    bool longImage = false; // also stack the saved description into 详情/长图.jpg
    // The page as its collection ended (render::RenderedPage): the picker's is the page on show.
    bool loaded = true;
    bool loginPage = false;
    bool verification = false; // the site asked for verification instead
    std::string cut;           // "time": the page's bound ran out before it answered
    // Called once the item is planned, before its first picture is asked for; not for an item
    // that fails whole. Thread: the caller's.
    std::function<void()> starting;
};

struct ItemSaveResult {
    ItemFailure failure = ItemFailure::None;
    ItemPlan plan;
    ItemSaved saved; // empty when the item failed whole
    // When the long picture was asked for and a description picture stands.
    std::optional<LongPicture> longPicture;
};

ItemSaveResult saveRenderedItem(JobView& view, const ItemSaveRequest& request,
                                const LongPictureWriter& writeLongPicture);

// Gives the item collected from a page the address it is saved under (item.json's, and the
// folder's id where the page named none): shown, the top frame's address as the page stood, or
// where that is empty the address asked for. An id the page itself gave is kept.
void giveItemAddress(RenderedItem& item, const text::Text& shown, const text::Text& requested);

} // namespace shibei::engine
