#include "engine/page_job.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cctype>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "engine/fetched_text.h"
#include "engine/image_fetch.h"
#include "engine/link_saver.h"
#include "engine/links.h"
#include "engine/marker_address.h"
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

// What a page job's texts left behind: how many did not arrive whole with a 2xx status, and
// whether the item page was one of them (it is fetched twice, and said once).
struct TextFailures {
    std::int32_t count = 0;
    bool itemPage = false;
    // The item page asked for a password, or the request for it ended on a login address.
    bool loginPage = false;
};

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::string_view trimmedRight(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether the word "password" at `at` is the value of an <input>'s type: `type = "password"`
// with or without quotes, the tag opened at most a kilobyte before.
bool isPasswordType(std::string_view body, std::size_t at) {
    std::string_view before = trimmedRight(body.substr(0, at));
    if (!before.empty() && (before.back() == '"' || before.back() == '\'')) {
        before = trimmedRight(before.substr(0, before.size() - 1));
    }
    if (before.empty() || before.back() != '=') {
        return false;
    }
    before = trimmedRight(before.substr(0, before.size() - 1));
    if (before.size() < 4 || !equalsIgnoringCase(before.substr(before.size() - 4), "type")) {
        return false;
    }
    const std::size_t open = before.rfind('<');
    if (open == std::string_view::npos || before.size() - open > 1024 ||
        before.find('>', open) != std::string_view::npos) {
        return false;
    }
    return equalsIgnoringCase(before.substr(open, 6), "<input");
}

// A login page stands where an item page was asked for: the answer holds a password field, or
// a redirect ended on an address whose path names a login.
bool looksLikeLoginPage(const net::FetchResult& result, const text::Text& requested) {
    const std::string_view body(result.body.data(), result.body.size());
    constexpr std::string_view Password = "password";
    const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    };
    for (auto at = body.begin();;) {
        at = std::search(at, body.end(), Password.begin(), Password.end(), sameLetter);
        if (at == body.end()) {
            break;
        }
        if (isPasswordType(body, static_cast<std::size_t>(at - body.begin()))) {
            return true;
        }
        ++at;
    }
    if (result.finalAddress.empty() || result.finalAddress == requested) {
        return false;
    }
    // The path runs from the first '/' after the scheme's "//" to the query or the fragment.
    const std::string& shown = result.finalAddress;
    const std::size_t host = shown.find("//");
    const std::size_t pathStart = shown.find('/', host == std::string::npos ? 0 : host + 2);
    if (pathStart == std::string::npos) {
        return false;
    }
    const std::string_view path =
        std::string_view(shown).substr(pathStart, shown.find_first_of("?#", pathStart) - pathStart);
    constexpr std::string_view Login = "login";
    return std::search(path.begin(), path.end(), Login.begin(), Login.end(), sameLetter) !=
           path.end();
}

// Why a fetched text counts as failed, or nothing when it arrived whole with a 2xx status.
std::optional<Outcome> textFailure(const net::FetchResult& result) {
    if (result.error != net::FetchError::None) {
        return fetchFailure(result);
    }
    if (result.status < 200 || result.status > 299) {
        Outcome outcome = Outcome::failed(Failure::HttpStatus);
        outcome.status = result.status;
        return outcome;
    }
    if (!result.whole) {
        return Outcome::failed(Failure::CutOff);
    }
    return std::nullopt;
}

// A page text is harvested as far as it came, whatever its status: an error page may still name
// images. One that did not arrive whole with a 2xx status is reported as well, whatever the
// cause. The text stays in the bytes the fetch gave.
FetchedText fetchText(JobView& view, const LinkSaver& saver, PageText which,
                      const text::Text& address, TextFailures& failures) {
    net::FetchResult result = net::fetch(address);
    if (which == PageText::ItemPage && !failures.loginPage) {
        failures.loginPage = looksLikeLoginPage(result, address);
    }
    if (const std::optional<Outcome> failure = textFailure(result)) {
        const bool secondItemPage = which == PageText::ItemPage && failures.itemPage;
        if (!secondItemPage) {
            ++failures.count;
            failures.itemPage = failures.itemPage || which == PageText::ItemPage;
            view.pageTextFailed(saver.job(), which, address, *failure);
        }
    }
    return FetchedText(std::move(result.body));
}

// A link of a common image format, by the same rule as the format filter: the suffix anywhere
// in it. Counts what another format would have saved, not every link of the page.
bool isImageLink(std::string_view link) {
    constexpr std::string_view Formats[] = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp"};
    return std::any_of(std::begin(Formats), std::end(Formats),
                       [link](std::string_view format) { return hasFormat(link, format); });
}

// The per-link steps of the first three stages: clean, read the format, filter, save. The format
// is read for every link, so a change in the window applies from the next link on.
void saveMatches(JobView& view, std::string_view text, const boost::regex& pattern,
                 RemovalList removals, LinkSaver& saver) {
    forEachMatch(text, pattern, [&](std::string_view match) {
        const text::Text link = cleanLink(match, removals);
        if (hasFormat(link, view.formatText())) {
            saver.saveLink(link);
        } else if (isImageLink(link)) {
            saver.countLeftOutByFormat();
        }
    });
}

// The script and description stages. Without an address to cut (the marker ends the page, or
// is followed at once by a copy of itself, or only the bare description word is there) or with
// an empty one (a quote right after the marker), the stage fetches nothing, finds nothing and
// reports nothing; the job goes on. An address too long to copy loses the stage, never the
// process.
void harvestNamedText(JobView& view, PageText which, std::optional<std::string_view> address,
                      LinkSaver& saver, TextFailures& failures) {
    if (!address || address->empty()) {
        return;
    }
    const boost::regex pattern = quotedLinkPattern();
    FetchedText named;
    try {
        named = fetchText(view, saver, which, text::Text(*address), failures);
    } catch (const std::bad_alloc&) {
        return;
    }
    saveMatches(view, named.view(), pattern, QuoteRemovals, saver);
}

// Item page, script and description stages. The prepared page text lives through all three:
// its ")" became double quotes, so an address inside url(...) or before a ")" ends there.
void harvestPage(JobView& view, LinkSaver& saver, TextFailures& failures) {
    const boost::regex pattern = quotedLinkPattern();
    FetchedText page = fetchText(view, saver, PageText::ItemPage, view.addressText(), failures);
    page.prepareQuotes();
    const std::string_view prepared = page.view();
    saveMatches(view, prepared, pattern, ItemPageRemovals, saver);
    view.progressMoved(saver.job(), 10);

    if (text::findText(prepared, ScriptMarker) > 0) {
        harvestNamedText(view, PageText::Script, addressSpanAfter(prepared, ScriptMarker), saver,
                         failures);
    }
    view.progressMoved(saver.job(), 20);

    if (text::findText(prepared, DescriptionWord) > 0) {
        harvestNamedText(view, PageText::Description, addressSpanAfter(prepared, DescriptionMarker),
                         saver, failures);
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
void harvestStylesheets(JobView& view, LinkSaver& saver, TextFailures& failures) {
    const boost::regex quoted = quotedLinkPattern();
    const FetchedText page =
        fetchText(view, saver, PageText::ItemPage, view.addressText(), failures);
    const boost::regex css = cssLinkPattern();

    std::size_t ordinal = 0;
    forEachMatch(page.view(), quoted, [&](std::string_view pageMatch) {
        ++ordinal;
        const text::Text pageLink = cleanLink(pageMatch, StylesheetStageRemovals);
        if (text::findText(pageLink, StylesheetMarker) <= 0) {
            return;
        }
        view.progressMoved(saver.job(), progressAfter(view.progressPosition(), ordinal));
        saver.countStylesheet();
        view.stylesheetListed(saver.job(), pageLink);
        // Here the filter looks at the match as found, its quotes and ")" still on.
        const FetchedText stylesheet =
            fetchText(view, saver, PageText::Stylesheet, pageLink, failures);
        forEachMatch(stylesheet.view(), css, [&](std::string_view match) {
            if (hasFormat(match, view.formatText())) {
                saver.saveLink(cleanLink(match, QuoteRemovals));
            } else if (isImageLink(match)) {
                saver.countLeftOutByFormat();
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
    LinkSaver saver(view, JobKind::Page);
    view.jobStarted(saver.job(), JobKind::Page);
    view.progressMoved(saver.job(), 1);

    TextFailures failures;
    if (view.harvestChecked()) {
        harvestPage(view, saver, failures);
    }

    view.progressMoved(saver.job(), 40);
    harvestStylesheets(view, saver, failures);

    JobCounts counts = saver.finish();
    counts.failedTexts = failures.count;
    counts.loginPage = failures.loginPage;
    view.progressMoved(saver.job(), 100);
    view.jobFinished(saver.job(), JobKind::Page, counts);
}

} // namespace shibei::engine
