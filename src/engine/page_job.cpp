#include "engine/page_job.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cstdint>
#include <limits>

#include "engine/image_fetch.h"
#include "engine/links.h"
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
// text that brought no answer at all is reported.
text::Text fetchText(JobView& view, const SaveState& state, PageText which,
                     const text::Text& address) {
    net::FetchResult result = net::fetch(address);
    if (result.error != net::FetchError::None) {
        view.pageTextFailed(state.job, which, address, fetchFailure(result));
    }
    return text::bytesToText(result.body);
}

// The per-link steps of the first three stages: clean, read the format, filter, save. The format
// is read for every link, so a change in the window applies from the next link on.
void saveMatches(JobView& view, const std::vector<text::Text>& matches, RemovalList removals,
                 SaveState& state) {
    for (const text::Text& match : matches) {
        const text::Text link = cleanLink(match, removals);
        if (hasFormat(link, view.formatText())) {
            saveLink(view, link, state);
        }
    }
}

// The script and description stages. Without an address to cut (the marker ends the page, or
// is followed at once by a copy of itself, or only the bare description word is there) the
// stage fetches nothing and finds nothing; the job goes on.
void harvestNamedText(JobView& view, PageText which, const std::optional<text::Text>& address,
                      SaveState& state) {
    if (!address) {
        return;
    }
    const boost::regex pattern = quotedLinkPattern();
    saveMatches(view, findMatches(fetchText(view, state, which, *address), pattern), QuoteRemovals,
                state);
}

// Item page, script and description stages. The prepared page text lives through all three:
// its ")" became double quotes, so an address inside url(...) or before a ")" ends there.
void harvestPage(JobView& view, SaveState& state) {
    const boost::regex pattern = quotedLinkPattern();
    const text::Text prepared = text::replaceText(
        fetchText(view, state, PageText::ItemPage, view.addressText()), ")", "\"");
    saveMatches(view, findMatches(prepared, pattern), ItemPageRemovals, state);
    view.progressMoved(state.job, 10);

    if (text::findText(prepared, ScriptMarker) > 0) {
        harvestNamedText(view, PageText::Script, addressAfter(prepared, ScriptMarker), state);
    }
    view.progressMoved(state.job, 20);

    if (text::findText(prepared, DescriptionWord) > 0) {
        harvestNamedText(view, PageText::Description, addressAfter(prepared, DescriptionMarker),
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
    const text::Text page = fetchText(view, state, PageText::ItemPage, view.addressText());
    const std::vector<text::Text> pageMatches = findMatches(page, quoted);
    const boost::regex css = cssLinkPattern();

    for (std::size_t index = 0; index < pageMatches.size(); ++index) {
        const text::Text pageLink = cleanLink(pageMatches[index], StylesheetStageRemovals);
        if (text::findText(pageLink, StylesheetMarker) <= 0) {
            continue;
        }
        view.progressMoved(state.job, progressAfter(view.progressPosition(), index + 1));
        {
            std::lock_guard lock(state.mutex);
            ++state.counts.stylesheets;
        }
        view.stylesheetListed(state.job, pageLink);
        // Here the filter looks at the match as found, its quotes and ")" still on.
        const text::Text stylesheet = fetchText(view, state, PageText::Stylesheet, pageLink);
        for (const text::Text& match : findMatches(stylesheet, css)) {
            if (hasFormat(match, view.formatText())) {
                saveLink(view, cleanLink(match, QuoteRemovals), state);
            }
        }
    }
}

} // namespace

std::optional<text::Text> addressAfter(const text::Text& text, std::string_view marker) {
    const std::vector<text::Text> pieces = text::splitText(text, marker);
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    const std::vector<text::Text> address = text::splitText(pieces[1], "\"");
    if (address.empty()) {
        return std::nullopt;
    }
    return address.front();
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
