#include "shop_walk.h"

#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "image_requests.h"
#include "page_findings.h"
#include "quiet_page.h"
#include "script_resources.h"
#include "text/gb18030.h"

namespace shibei::render {

namespace {

constexpr QSize Viewport{1280, 900};
// Past a list page's time, what a step takes to come back.
constexpr int WatchMarginMs = 3000;

QString toQString(const text::Text& address) {
    return QString::fromStdString(text::gb18030ToUtf8(address).value_or(address));
}

} // namespace

QString shopStepScript() {
    static const QString script = scriptCall(
        {"regions.js", "item_id_rule.js", "item_id.js", "item_card.js", "verification.js"},
        "shop_step.js");
    return script;
}

QString shopNextScript() {
    static const QString script = scriptCall({"regions.js"}, "shop_next.js");
    return script;
}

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
        m_pageThere = true;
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
    m_pageThere = false;
    m_leaving = m_lastHref;
    ++m_listing.listPages;
    m_steps = 0;
    m_pageItems = 0;
    m_height = -1;
    m_atBottom = false;
    m_login = false;
    m_verification = false;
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
    m_view->page()->runJavaScript(shopStepScript(), [this, run](const QVariant& read) {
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
        if (m_pageThere && m_atBottom && now - m_lastChange >= m_bounds.settleMs) {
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
    // A document of the web that is past its parsing is there, whether or not its load event
    // came; the view's first blank page is not, nor the page before while the next one has not
    // answered yet.
    m_lastHref = map.value(QStringLiteral("href")).toString();
    const QUrl shown(m_lastHref);
    const QVariantList items = map.value(QStringLiteral("items")).toList();
    if ((shown.scheme() == QLatin1String("http") || shown.scheme() == QLatin1String("https")) &&
        (map.value(QStringLiteral("ready")).toString() != QLatin1String("loading") ||
         !items.isEmpty()) &&
        m_lastHref != m_leaving) {
        m_pageThere = true;
        m_listing.loaded = true;
    }
    const bool password = map.value(QStringLiteral("password")).toBool();
    m_login = items.isEmpty() && looksLikeLogin(password, shown.toString(), m_visited.last());
    // The site's verification in the list's place: its links (a feedback link, a help page's)
    // are no items of the shop.
    m_verification = looksLikeVerification(password, map.value(QStringLiteral("verify")).toBool(),
                                           shown.toString(), m_visited.last());
    const double height = map.value(QStringLiteral("height")).toDouble();
    if (height != m_height) {
        m_height = height;
        m_lastChange = m_clock.elapsed();
    }
    m_atBottom = map.value(QStringLiteral("bottom")).toBool();
    for (const QVariant& entry : m_verification ? QVariantList() : items) {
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
    // A login page leads nowhere: its links and buttons are the login's.
    if (m_pageItems == 0 && m_login && m_listing.listPages > 1) {
        m_listing.notes.push_back("list page " + std::to_string(m_listing.listPages) +
                                  " is a login page: stopped there");
    } else if (m_pageItems == 0 && m_verification && m_listing.listPages > 1) {
        m_listing.notes.push_back("list page " + std::to_string(m_listing.listPages) +
                                  " asked for verification: stopped there");
    }
    if ((m_listing.listPages > 1 || m_login || m_verification) && m_pageItems == 0) {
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
    m_view->page()->runJavaScript(shopNextScript(), [this, run](const QVariant& read) {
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
        m_login = false;
        m_verification = false;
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
    m_listing.loginPage = m_listing.items.empty() && m_listing.listPages == 1 && m_login;
    m_listing.verification =
        m_listing.items.empty() && m_listing.listPages == 1 && m_verification && !m_login;
    QTimer::singleShot(0, this, [this] {
        if (m_done) {
            m_done(std::move(m_listing));
        }
    });
}

} // namespace shibei::render
