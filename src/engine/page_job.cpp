#include "engine/page_job.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/fetched_text.h"
#include "engine/image_fetch.h"
#include "engine/links.h"
#include "engine/marker_address.h"
#include "engine/saving.h"
#include "engine/transfer_pool.h"
#include "net/fetch.h"

namespace shibei::engine {

namespace {

// Item pages name their configuration script and their description page after these; the
// description stage runs on the bare word but cuts its address after the full marker.
constexpr std::string_view ScriptMarker = "g_config.dynamicScript(\"";
constexpr std::string_view DescriptionWord = "descUrl";
constexpr std::string_view DescriptionMarker = "descUrl\":\"";
// A page link holding this anywhere names a stylesheet.
constexpr std::string_view StylesheetMarker = ".css";

// A page text is harvested whatever its status: an error page may still name images. Only a
// text that brought no answer at all is reported. The text stays in the bytes the fetch gave.
FetchedText fetchText(JobView& view, const SaveState& state, PageText which,
                      const text::Text& address) {
    net::FetchResult result = net::fetch(address);
    if (result.error != net::FetchError::None) {
        view.pageTextFailed(state.job, which, address, fetchFailure(result));
    }
    return FetchedText(std::move(result.body));
}

// The per-link steps of the first three stages: clean, read the format, filter, save. The format
// is read for every link, so a change in the window applies from the next link on.
void saveMatches(JobView& view, std::string_view text, const boost::regex& pattern,
                 RemovalList removals, SaveState& state) {
    forEachMatch(text, pattern, [&](std::string_view match) {
        const text::Text link = cleanLink(match, removals);
        if (hasFormat(link, view.formatText())) {
            saveLink(view, link, state);
        }
    });
}

// The script and description stages. Without an address to cut (the marker ends the page, or
// is followed at once by a copy of itself, or only the bare description word is there) the
// stage fetches nothing and finds nothing; the job goes on. An address too long to copy loses
// the stage, never the process.
void harvestNamedText(JobView& view, PageText which, std::optional<std::string_view> address,
                      SaveState& state) {
    if (!address) {
        return;
    }
    const boost::regex pattern = quotedLinkPattern();
    FetchedText named;
    try {
        named = fetchText(view, state, which, text::Text(*address));
    } catch (const std::bad_alloc&) {
        return;
    }
    saveMatches(view, named.view(), pattern, QuoteRemovals, state);
}

// Item page, script and description stages. The prepared page text lives through all three:
// its ")" became double quotes, so an address inside url(...) or before a ")" ends there.
void harvestPage(JobView& view, SaveState& state) {
    const boost::regex pattern = quotedLinkPattern();
    FetchedText page = fetchText(view, state, PageText::ItemPage, view.addressText());
    page.prepareQuotes();
    const std::string_view prepared = page.view();
    saveMatches(view, prepared, pattern, ItemPageRemovals, state);
    view.progressMoved(state.job, 10);

    if (text::findText(prepared, ScriptMarker) > 0) {
        harvestNamedText(view, PageText::Script, addressSpanAfter(prepared, ScriptMarker), state);
    }
    view.progressMoved(state.job, 20);

    if (text::findText(prepared, DescriptionWord) > 0) {
        harvestNamedText(view, PageText::Description, addressSpanAfter(prepared, DescriptionMarker),
                         state);
    }
}

// The ordinal counts every match of the page, stylesheet or not; the sum saturates instead of
// wrapping (the view clamps it to the bar's range anyway).
std::int32_t progressAfter(std::int32_t position, std::size_t ordinal) {
    const std::int64_t sum = std::int64_t{position} + static_cast<std::int64_t>(ordinal);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

// The stylesheet stage: the page (fetched again, nothing replaced) only points at stylesheets;
// what is saved comes from the stylesheets themselves. A stylesheet linked twice is fetched twice.
void harvestStylesheets(JobView& view, SaveState& state) {
    const boost::regex quoted = quotedLinkPattern();
    const FetchedText page = fetchText(view, state, PageText::ItemPage, view.addressText());
    const boost::regex css = cssLinkPattern();

    std::size_t ordinal = 0;
    forEachMatch(page.view(), quoted, [&](std::string_view pageMatch) {
        ++ordinal;
        const text::Text pageLink = cleanLink(pageMatch, StylesheetStageRemovals);
        if (text::findText(pageLink, StylesheetMarker) <= 0) {
            return;
        }
        view.progressMoved(state.job, progressAfter(view.progressPosition(), ordinal));
        {
            std::lock_guard lock(state.mutex);
            ++state.counts.stylesheets;
        }
        view.stylesheetListed(state.job, pageLink);
        // Here the filter looks at the match as found, its quotes and ")" still on.
        const FetchedText stylesheet = fetchText(view, state, PageText::Stylesheet, pageLink);
        forEachMatch(stylesheet.view(), css, [&](std::string_view match) {
            if (hasFormat(match, view.formatText())) {
                saveLink(view, cleanLink(match, QuoteRemovals), state);
            }
        });
    });
}

} // namespace

std::optional<text::Text> addressAfter(std::string_view text, std::string_view marker) {
    const std::optional<std::string_view> address = addressSpanAfter(text, marker);
    return address ? std::optional<text::Text>(*address) : std::nullopt;
}

void pageJob(JobView& view) {
    SaveState state;
    state.job = nextJobId();
    // Several transfers at once only when asked for; one is the classic order, request for request.
    std::optional<TransferPool> pool;
    if (const int transfers = view.transfers(); transfers > 1) {
        pool.emplace(transfers, std::size_t{4} * static_cast<std::size_t>(transfers));
        if (pool->running()) {
            state.pool = &*pool;
        }
    }
    view.jobStarted(state.job, JobKind::Page);
    view.progressMoved(state.job, 1);

    if (view.harvestChecked()) {
        harvestPage(view, state);
    }

    view.progressMoved(state.job, 40);
    harvestStylesheets(view, state);

    if (state.pool != nullptr) {
        state.pool->drain();
    }
    view.progressMoved(state.job, 100);
    view.jobFinished(state.job, JobKind::Page, state.counts);
}

} // namespace shibei::engine
