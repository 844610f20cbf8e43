#include "shop_walk.h"

#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "image_requests.h"
#include "quiet_page.h"
#include "text/gb18030.h"

namespace shibei::render {

namespace {

constexpr QSize Viewport{1280, 900};
// Past a list page's time, what a step takes to come back.
constexpr int WatchMarginMs = 3000;

// Scrolls one screen down and reads the item links of the page as it stands:
// {items: [[id, address], ...], height, bottom}. An item link names an id of six or more digits
// in its query and "item" or "detail" in its path; links in a region of recommendations or of
// other shops are left, as are links that no one can see.
const char* const StepScript = R"JS((function () {
    var Others = /recommend|guess|you-?may|also-?(view|like|buy|bought)|similar|related|look-?around|other-?shops?|tui-?jian|cai-?ni|kan-?le-?kan|xiang-?guan/i;
    function other(element) {
        for (var e = element; e && e.nodeType === 1; e = e.parentElement) {
            var names = (typeof e.className === "string" ? e.className : "") + " " + (e.id || "");
            if (Others.test(names)) return true;
        }
        return false;
    }
    var items = [], seen = {};
    var links = document.querySelectorAll("a[href]");
    for (var i = 0; i < links.length && items.length < 5000; ++i) {
        var url;
        try { url = new URL(links[i].href, location.href); } catch (e) { continue; }
        if (url.protocol !== "http:" && url.protocol !== "https:") continue;
        if (!/item|detail/i.test(url.pathname)) continue;
        var id = url.searchParams.get("id");
        if (!id || !/^[0-9]{6,20}$/.test(id) || seen[id] || other(links[i])) continue;
        seen[id] = true;
        items.push([id, url.protocol + "//" + url.host + url.pathname + "?id=" + id]);
    }
    window.scrollBy(0, window.innerHeight);
    var root = document.scrollingElement || document.documentElement;
    var height = root ? root.scrollHeight : 0;
    return {items: items, height: height,
            bottom: window.scrollY + window.innerHeight >= height - 2};
})())JS";

// Finds the way to the next list page and takes it: {kind: "link", address} for a link to
// follow, {kind: "button"} once a pager's button (or a list's "load more") was clicked,
// {kind: "none"}.
const char* const NextScript = R"JS((function () {
    var Others = /recommend|guess|you-?may|similar|related|other-?shops?|tui-?jian|cai-?ni|kan-?le-?kan|xiang-?guan/i;
    var Words = /^(下一页|下页|下一頁|next|next page|›|»|>|>>)$/i;
    var More = /^(加载更多|查看更多|显示更多|更多宝贝|load more|show more)$/i;
    var Names = /(^|[-_\s])(next|next-?page|page-?next|pager-?next|nextpage)([-_\s]|$)/i;
    function disabled(e) {
        for (var up = e, n = 0; up && up.nodeType === 1 && n < 3; up = up.parentElement, ++n) {
            if (up.disabled || up.getAttribute("aria-disabled") === "true" ||
                /(^|[-_\s])disabled?([-_\s]|$)/i.test(typeof up.className === "string" ? up.className : ""))
                return true;
        }
        return false;
    }
    function shown(e) { return e.getClientRects().length > 0; }
    function other(e) {
        for (; e && e.nodeType === 1; e = e.parentElement)
            if (Others.test((typeof e.className === "string" ? e.className : "") + " " + (e.id || ""))) return true;
        return false;
    }
    var best = null, bestRank = 0;
    var all = document.querySelectorAll("a, button, [role=button], [class*=next], [class*=Next]");
    for (var i = 0; i < all.length; ++i) {
        var e = all[i];
        if (!shown(e) || disabled(e) || other(e)) continue;
        var rank = 0;
        if (e.localName === "a" && /(^|\s)next(\s|$)/i.test(e.getAttribute("rel") || "")) rank = 3;
        else if (Words.test((e.textContent || "").trim())) rank = 2;
        else if (Names.test(typeof e.className === "string" ? e.className : "") ||
                 More.test((e.textContent || "").trim())) rank = 1;
        if (rank > bestRank) { best = e; bestRank = rank; }
    }
    if (!best) return {kind: "none"};
    var link = best.closest("a[href]");
    if (link) {
        var url;
        try { url = new URL(link.getAttribute("href"), location.href); } catch (e) { url = null; }
        if (url && (url.protocol === "http:" || url.protocol === "https:") &&
            url.href.split("#")[0] !== location.href.split("#")[0])
            return {kind: "link", address: url.href};
    }
    best.click();
    return {kind: "button"};
})())JS";

QString toQString(const text::Text& address) {
    return QString::fromStdString(text::gb18030ToUtf8(address).value_or(address));
}

} // namespace

ShopWalk::ShopWalk(QWebEngineProfile& profile, bool loopbackOnly, std::size_t limit,
                   ShopBounds bounds, QObject* parent)
    : QObject(parent), m_profile(profile), m_limit(limit), m_bounds(bounds),
      m_requests(std::make_unique<ImageRequests>(loopbackOnly)) {}

ShopWalk::~ShopWalk() {
    // The page answers the scripts still out from its destructor: to a walk that has ended. The
    // view and its page go before the interceptor that they point at.
    ++m_run;
    m_finished = true;
    m_view.reset();
}

void ShopWalk::start(const text::Text& address, std::function<void(ShopListing)> done) {
    m_done = std::move(done);
    m_view = std::make_unique<QWebEngineView>();
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(Viewport);
    auto* page = new QuietPage(&m_profile, m_view.get());
    page->setUrlRequestInterceptor(m_requests.get());
    m_view->setPage(page);
    m_view->show();
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok) {
            m_listing.loaded = true;
        }
        // A page that navigates (a pager's button that loads the next page) is walked from its
        // top again; what was taken stays taken.
        m_lastChange = m_clock.elapsed();
        m_atBottom = false;
    });
    m_clock.start();
    loadPage(toQString(address));
}

void ShopWalk::loadPage(const QString& address) {
    m_visited.append(address);
    ++m_listing.listPages;
    m_steps = 0;
    m_pageItems = 0;
    m_height = -1;
    m_atBottom = false;
    m_pageStart = m_clock.elapsed();
    m_lastChange = m_pageStart;
    const int run = ++m_run;
    m_view->page()->load(QUrl::fromUserInput(address));
    QTimer::singleShot(m_bounds.stepMs, this, [this, run] {
        if (run == m_run) {
            step();
        }
    });
    watch(run);
}

void ShopWalk::watch(int run) {
    // A page whose scripts hold the engine answers no step: the walk ends all the same.
    QTimer::singleShot(m_bounds.pageMs + WatchMarginMs, this, [this, run] {
        if (run == m_run && !m_finished) {
            m_listing.notes.push_back("list page " + std::to_string(m_listing.listPages) +
                                      " did not answer: stopped there");
            finish();
        }
    });
}

void ShopWalk::step() {
    if (m_finished) {
        return;
    }
    const int run = m_run;
    m_view->page()->runJavaScript(QString::fromUtf8(StepScript), [this, run](const QVariant& read) {
        if (run != m_run || m_finished) {
            return;
        }
        noteItems(read);
        if (m_finished) {
            return;
        }
        const qint64 now = m_clock.elapsed();
        const int page = m_listing.listPages;
        if (now - m_pageStart > m_bounds.pageMs) {
            m_listing.notes.push_back(
                "list page " + std::to_string(page) + " went on past its time (" +
                std::to_string(m_bounds.pageMs / 1000) + " s): taken as it stood");
            pageDone();
            return;
        }
        if (++m_steps >= m_bounds.stepsPerPage) {
            m_listing.notes.push_back("list page " + std::to_string(page) +
                                      " kept growing: taken as far as " +
                                      std::to_string(m_bounds.stepsPerPage) + " screens");
            pageDone();
            return;
        }
        if (m_atBottom && now - m_lastChange >= m_bounds.settleMs) {
            pageDone();
            return;
        }
        QTimer::singleShot(m_bounds.stepMs, this, [this, run] {
            if (run == m_run) {
                step();
            }
        });
    });
}

void ShopWalk::noteItems(const QVariant& read) {
    const QVariantMap map = read.toMap();
    if (map.isEmpty()) {
        return; // between two documents
    }
    const double height = map.value(QStringLiteral("height")).toDouble();
    if (height != m_height) {
        m_height = height;
        m_lastChange = m_clock.elapsed();
    }
    m_atBottom = map.value(QStringLiteral("bottom")).toBool();
    const QVariantList items = map.value(QStringLiteral("items")).toList();
    for (const QVariant& entry : items) {
        const QVariantList pair = entry.toList();
        if (pair.size() != 2) {
            continue;
        }
        const QString id = pair[0].toString();
        if (m_ids.contains(id)) {
            continue;
        }
        if (m_pageItems >= m_bounds.itemsPerPage) {
            m_listing.notes.push_back("list page " + std::to_string(m_listing.listPages) +
                                      " holds more items than one page may: took the first " +
                                      std::to_string(m_bounds.itemsPerPage));
            pageDone();
            return;
        }
        m_ids.insert(id);
        ++m_pageItems;
        m_lastChange = m_clock.elapsed();
        m_listing.items.push_back(text::utf8ToGb18030(pair[1].toString().toStdString())
                                      .value_or(pair[1].toString().toStdString()));
        if (m_limit > 0 && m_listing.items.size() >= m_limit) {
            finish();
            return;
        }
    }
}

void ShopWalk::pageDone() {
    if (m_finished) {
        return;
    }
    // A next page that brought nothing new is the last one: a pager that goes round, or one
    // whose next button is never disabled.
    if (m_listing.listPages > 1 && m_pageItems == 0) {
        finish();
        return;
    }
    if (m_listing.listPages >= m_bounds.listPages) {
        m_listing.notes.push_back("the list went on past " + std::to_string(m_bounds.listPages) +
                                  " pages: stopped there");
        finish();
        return;
    }
    const int run = ++m_run;
    m_view->page()->runJavaScript(QString::fromUtf8(NextScript), [this, run](const QVariant& read) {
        if (run == m_run && !m_finished) {
            afterNext(read);
        }
    });
}

void ShopWalk::afterNext(const QVariant& read) {
    const QVariantMap map = read.toMap();
    const QString kind = map.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("link")) {
        const QString address = map.value(QStringLiteral("address")).toString();
        if (m_visited.contains(address)) {
            finish();
            return;
        }
        loadPage(address);
        return;
    }
    if (kind == QLatin1String("button")) {
        // The pager changes the page in place (or loads another): walked as a new page.
        ++m_listing.listPages;
        m_steps = 0;
        m_pageItems = 0;
        m_atBottom = false;
        m_pageStart = m_clock.elapsed();
        m_lastChange = m_pageStart;
        const int run = m_run;
        m_view->page()->runJavaScript(QStringLiteral("window.scrollTo(0, 0)"));
        QTimer::singleShot(m_bounds.stepMs, this, [this, run] {
            if (run == m_run) {
                step();
            }
        });
        watch(run);
        return;
    }
    finish();
}

void ShopWalk::finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    ++m_run;
    QTimer::singleShot(0, this, [this] {
        if (m_done) {
            m_done(std::move(m_listing));
        }
    });
}

} // namespace shibei::render
