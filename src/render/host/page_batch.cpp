#include "page_batch.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>

#include "page_collector.h"
#include "page_findings.h"
#include "profile_cookies.h"
#include "quiet_page.h"
#include "text/gb18030.h"

namespace shibei::render {

namespace {

// The viewport of a common desktop browser window: what the page's layout and lazy loading
// expect.
constexpr QSize Viewport{1280, 900};
// A consumer that holds a new page back is asked again after this long.
constexpr int HeldBackMs = 50;
// A page that navigates while it is collected is collected afresh at most this often.
constexpr int MaxRecollections = 2;

QString toQString(const text::Text& address) {
    return QString::fromStdString(text::gb18030ToUtf8(address).value_or(address));
}

} // namespace

PageBounds pageBounds() {
    PageBounds bounds;
    bool given = false;
    const int shortened = qEnvironmentVariableIntValue("SHIBEI_RENDER_PAGE_BOUND_MS", &given);
    if (given && shortened >= 3000 && shortened < bounds.pageMs) {
        bounds.loadWaitMs = bounds.loadWaitMs * shortened / bounds.pageMs;
        bounds.gatherReserveMs = bounds.gatherReserveMs * shortened / bounds.pageMs;
        bounds.pageMs = shortened;
    }
    return bounds;
}

// The benchmark of the data hook turns it off with SHIBEI_RENDER_KEEP_ANSWERS=0, to compare.
bool keepAnswers() {
    return qEnvironmentVariable("SHIBEI_RENDER_KEEP_ANSWERS") != QLatin1String("0");
}

// One page on its way: its view, its interceptor and its collector, and the bounds that end it.
// Owned by the batch; ends by calling runEnded once, from the event loop.
class PageBatch::Run : public QObject {
public:
    Run(PageBatch& batch, std::size_t index, const text::Text& address)
        : m_batch(batch), m_index(index), m_requests(batch.m_loopbackOnly) {
        m_rendered.requested = address;
        m_view.setAttribute(Qt::WA_DontShowOnScreen);
        m_view.resize(Viewport);
        m_page = new QuietPage(&batch.m_profile, &m_view);
        m_page->setUrlRequestInterceptor(&m_requests);
        m_view.setPage(m_page);
        m_view.show();
        m_collector = std::make_unique<PageCollector>(*m_page, m_requests, nullptr, keepAnswers());
        m_requested = toQString(address);

        // Only a load that began after the collection: a page that never ends its first load
        // is collected as it stands.
        connect(m_page, &QWebEnginePage::loadStarted, this,
                [this] { m_navigating = m_sinceCollect.isValid(); });
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            m_navigating = false;
            // A script that navigated while the page was collected (on its first scroll, say):
            // what it went to is collected afresh, as far as the page's bound allows; a page
            // that goes on navigating keeps what it showed last.
            if (m_sinceCollect.isValid() && !m_ended && m_recollections < MaxRecollections &&
                (m_page->url() != m_collecting || m_heldForLoad)) {
                if (!ok && m_heldForLoad) {
                    end();
                    return;
                }
                ++m_recollections;
                m_heldForLoad = false;
                m_sinceCollect.invalidate();
            }
            if (!m_sinceCollect.isValid()) {
                m_rendered.loaded = ok;
            }
            collect();
        });
        // A page's script that eats memory past the renderer's bound (or any crash) ends the
        // renderer: the page is told at once and its slot freed, rather than held to its bound.
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                    if (m_ended) {
                        return;
                    }
                    m_collector->abandon();
                    const text::Text requested = m_rendered.requested;
                    m_rendered.item = {};
                    m_rendered.item.address = requested;
                    m_rendered.loaded = false;
                    m_rendered.cut = "renderer";
                    end();
                });
        QTimer::singleShot(m_bounds.loadWaitMs, this, [this] {
            if (!m_sinceCollect.isValid()) {
                m_rendered.loaded = true; // it answered something; what it shows is collected
                m_rendered.cut = "loading";
            }
            collect();
        });
        // Not even the reading of what it shows came back in time: the page holds its scripts
        // in a loop.
        QTimer::singleShot(m_bounds.pageMs, this, [this] {
            m_rendered.loaded = false;
            m_rendered.cut = "time";
            end();
        });
        m_sinceStart.start();
        m_page->load(QUrl::fromUserInput(m_requested));
    }

    ~Run() override {
        // The page goes first, while the collector that its scripts answer still stands (a page
        // answers what is still out from its destructor), and both before the interceptor.
        m_collector->abandon();
        m_page->setUrlRequestInterceptor(nullptr);
        delete m_page;
        m_collector.reset();
    }

    std::size_t index() const { return m_index; }

private:
    void collect() {
        // A page that redirects finishes once, at its end.
        if (m_sinceCollect.isValid() || m_ended) {
            return;
        }
        m_sinceCollect.start();
        m_collecting = m_page->url();
        CollectTimes times;
        times.collectCapMs = std::max<int>(1000, m_bounds.pageMs - m_bounds.gatherReserveMs -
                                                     static_cast<int>(m_sinceStart.elapsed()));
        m_collector->collect(
            m_requested,
            [this](const Collected& collected) {
                m_rendered.item = collected.item;
                m_rendered.item.address = m_rendered.requested;
                takeLandedItem(collected);
                m_rendered.loginPage = collected.loginPage;
                m_rendered.verification = collected.verification;
                if (!collected.cut.isEmpty()) {
                    m_rendered.cut = collected.cut.toStdString();
                }
                m_rendered.extras.referer = collected.address.toStdString();
                m_rendered.collectMs = static_cast<int>(m_sinceCollect.elapsed());
                // Collected while it was going elsewhere: what it goes to is the item, once
                // it has loaded.
                if (m_navigating && m_recollections < MaxRecollections) {
                    m_heldForLoad = true;
                    return;
                }
                end();
            },
            times);
    }

    // The item is the one the page ended on (a redirect, a script that navigated while it was
    // scrolled): its id by the address it ended on, else by its data where the address changed.
    void takeLandedItem(const Collected& collected) {
        const QString asked = itemIdOfAddress(m_requested);
        QString landed = itemIdOfAddress(collected.address);
        if (landed.isEmpty() && collected.address != m_requested) {
            landed = QString::fromStdString(collected.item.id);
        }
        if (landed.isEmpty() || landed == asked) {
            return;
        }
        m_rendered.item.id = landed.toStdString();
        if (asked.isEmpty()) {
            return; // a short link, an address with no id: nothing moved
        }
        m_rendered.movedTo = m_rendered.item.id;
        const std::string shown = collected.address.toStdString();
        m_rendered.item.address = text::utf8ToGb18030(shown).value_or(shown);
    }

    // Hands the page over from the event loop, where the batch may delete this run.
    void end() {
        if (m_ended) {
            return;
        }
        m_ended = true;
        m_rendered.extras.userAgent = m_batch.m_profile.httpUserAgent().toStdString();
        m_rendered.cookies = m_batch.m_cookies.cookies();
        m_view.stop();
        QTimer::singleShot(0, &m_batch, [batch = &m_batch, self = QPointer<Run>(this)] {
            if (self) {
                batch->runEnded(self, std::move(self->m_rendered));
            }
        });
    }

    PageBatch& m_batch;
    const std::size_t m_index;
    const PageBounds m_bounds = pageBounds();
    RenderedPage m_rendered;
    QString m_requested;
    ImageRequests m_requests;
    QWebEngineView m_view;
    QuietPage* m_page = nullptr; // a child of m_view
    std::unique_ptr<PageCollector> m_collector;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceCollect;
    QUrl m_collecting; // the address the collection under way began on
    int m_recollections = 0;
    bool m_navigating = false;  // a load of the top frame has started and not finished
    bool m_heldForLoad = false; // collected while navigating: waits for that load to finish
    bool m_ended = false;
};

PageBatch::PageBatch(QWebEngineProfile& profile, const CookieLog& cookies, bool loopbackOnly,
                     int pages, QObject* parent)
    : QObject(parent), m_profile(profile), m_cookies(cookies), m_loopbackOnly(loopbackOnly),
      m_pages(std::clamp(pages, 1, MaxPagesAtOnce)) {
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, [this] { fill(); });
    m_clock.start();
}

PageBatch::~PageBatch() = default;

void PageBatch::setHostRules(const HostRules& rules) {
    m_rules = rules;
    m_pace = engine::HostPace(rules.waitSeconds);
}

void PageBatch::start(std::vector<text::Text> addresses, Hooks hooks) {
    m_runs.clear();
    m_addresses = std::move(addresses);
    m_hosts.clear();
    m_waiting.clear();
    for (std::size_t index = 0; index < m_addresses.size(); ++index) {
        m_hosts.push_back(engine::hostOfAddress(m_addresses[index]));
        m_waiting.push_back(index);
    }
    m_hooks = std::move(hooks);
    m_held.clear();
    m_running = true;
    fill();
}

void PageBatch::stop() {
    if (!m_running) {
        return;
    }
    m_waiting.clear();
    m_held.clear();
    m_wake.stop();
    m_runs.clear();
    m_running = false;
    if (m_hooks.finished) {
        m_hooks.finished();
    }
}

void PageBatch::probeHeld() {
    for (auto& [host, probeAt] : m_held) {
        if (probeAt >= 0) {
            probeAt = 0;
        }
    }
    fill();
}

bool PageBatch::mayStartNow(std::size_t index, std::int64_t& laterMs) const {
    const std::string& host = hostOf(index);
    const std::int64_t now = m_clock.elapsed();
    std::int64_t wait = m_pace.waitMs(host, now);
    if (const auto held = m_held.find(host); held != m_held.end()) {
        if (held->second < 0) {
            laterMs = 0; // its probe is showing: the probe's end decides
            return false;
        }
        wait = std::max(wait, held->second - now);
    }
    laterMs = wait;
    return wait <= 0;
}

void PageBatch::fill() {
    m_fillQueued = false;
    if (!m_running) {
        return;
    }
    std::int64_t soonest = -1; // ms until a page held by time may start
    for (auto next = m_waiting.begin();
         next != m_waiting.end() && m_runs.size() < static_cast<std::size_t>(m_pages);) {
        std::int64_t later = 0;
        if (!mayStartNow(*next, later)) {
            if (later > 0 && (soonest < 0 || later < soonest)) {
                soonest = later;
            }
            ++next;
            continue;
        }
        if (m_hooks.mayStart && !m_hooks.mayStart()) {
            if (!m_fillQueued) {
                m_fillQueued = true;
                QTimer::singleShot(HeldBackMs, this, [this] { fill(); });
            }
            return;
        }
        const std::size_t index = *next;
        next = m_waiting.erase(next);
        const std::string& host = hostOf(index);
        m_pace.started(host, m_clock.elapsed());
        if (const auto held = m_held.find(host); held != m_held.end()) {
            held->second = -1;
        }
        if (m_hooks.started) {
            m_hooks.started(index);
        }
        m_runs.push_back(std::make_unique<Run>(*this, index, m_addresses[index]));
    }
    if (soonest >= 0 && m_runs.size() < static_cast<std::size_t>(m_pages)) {
        m_wake.start(static_cast<int>(std::min<std::int64_t>(soonest, 24 * 3600 * 1000)));
    }
    if (m_runs.empty() && m_waiting.empty()) {
        m_running = false;
        m_wake.stop();
        if (m_hooks.finished) {
            m_hooks.finished();
        }
    }
}

void PageBatch::holdHost(std::size_t index, const std::string& host, const RenderedPage& page) {
    m_waiting.push_front(index);
    m_held[host] = m_clock.elapsed() + m_rules.probeMs;
    if (m_hooks.held) {
        m_hooks.held(index, page);
    }
}

void PageBatch::dropHost(const std::string& host, PushBack why) {
    for (auto next = m_waiting.begin(); next != m_waiting.end();) {
        if (hostOf(*next) != host) {
            ++next;
            continue;
        }
        const std::size_t left = *next;
        next = m_waiting.erase(next);
        if (m_hooks.notTried) {
            m_hooks.notTried(left, why);
        }
    }
}

void PageBatch::runEnded(Run* run, RenderedPage page) {
    const auto found =
        std::find_if(m_runs.begin(), m_runs.end(),
                     [run](const std::unique_ptr<Run>& held) { return held.get() == run; });
    if (found == m_runs.end()) {
        return;
    }
    const std::size_t index = run->index();
    m_runs.erase(found);
    const std::string& host = hostOf(index);
    if (page.verification) {
        page.pushBack = PushBack::Verification;
    } else if (page.loginPage && m_answered.count(host) > 0) {
        page.pushBack = PushBack::Login;
    } else {
        // The host answers again (or its page failed for a reason of its own): its pages go on.
        m_held.erase(host);
        if (page.loaded) {
            m_answered.insert(host);
        }
    }
    const PushBack why = page.pushBack;
    if (why != PushBack::None && m_rules.hold) {
        holdHost(index, host, page);
        fill();
        return;
    }
    if (m_hooks.done) {
        m_hooks.done(index, std::move(page));
    }
    if (why != PushBack::None) {
        dropHost(host, why);
    }
    fill();
}

} // namespace shibei::render
