#pragma once

// Renders many pages in one profile: up to `pages` of them at once, each in a view of its own that
// never reaches a screen, each collected as the single rendered job collects its page and handed
// back as a plain value the moment it is done. The command line's --render and the window's
// batch both run their items through it, so that the web engine starts once for a whole list.
//
// Thread: the thread that made the profile, with its event loop running. Callbacks come on that
// thread. The batch owns its views; the caller owns the profile and keeps it alive longer.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/host_pace.h"
#include "rendered_page.h"
#include "text/text.h"

class QWebEngineProfile;

namespace shibei::render {

class CookieLog;

// One page has pageMs in all: loading, waiting, scrolling and collecting. A page whose load event
// has not come after loadWaitMs is collected as it stands (a stalled pixel, a trickling picture,
// a page that never ends); the collection stops early enough to leave gatherReserveMs for reading
// what the page shows. Tests shorten the whole with SHIBEI_RENDER_PAGE_BOUND_MS; the other two
// keep their share.
struct PageBounds {
    int pageMs = 60000;
    int loadWaitMs = 20000;
    int gatherReserveMs = 8000;
};
PageBounds pageBounds();

// At most this many pages are shown at once, whatever is asked: each costs a renderer process.
inline constexpr int MaxPagesAtOnce = 8;

// How the batch treats the hosts it asks (engine::hostOfAddress). A host pushes back when one of
// its pages shows the site's verification, or a login wall after earlier pages of that host had
// answered (one that walls its first page is just a login page): its pages are not asked for any
// more, while other hosts' go on.
struct HostRules {
    // The mean gap between two pages of one host, seconds (engine::HostPace); 0: none.
    double waitSeconds = 0;
    // false (the command line): a host that pushed back is given up for the run, its pages not
    // yet shown told through notTried. true (the window, where the seller answers the site): the
    // page that met it waits, and so do the host's other pages, while it is shown again
    // offscreen every probeMs (or at once on probeHeld) until it answers as an item page.
    bool hold = false;
    int probeMs = 5000;
};

class PageBatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // A page begins to load (index into the addresses).
        std::function<void(std::size_t index)> started;
        // A page is collected, or given up at its bound; once for every started page, unless
        // the batch was stopped first.
        std::function<void(std::size_t index, RenderedPage page)> done;
        // Asked before each new page: false holds it back (a consumer that has enough waiting);
        // asked again a moment later. Unset: always true.
        std::function<bool()> mayStart;
        // Every page is done, or the batch was stopped and its pages are gone.
        std::function<void()> finished;
        // HostRules::hold: the page met its host's push back; it is not done but waits to be
        // shown again. Each time it meets it.
        std::function<void(std::size_t index, const RenderedPage& page)> held;
        // Not HostRules::hold: a page of a host that pushed back, never started; it will not be.
        std::function<void(std::size_t index, PushBack why)> notTried;
    };

    // cookies: the log of profile's store, for the image fetches. pages: 1..MaxPagesAtOnce.
    PageBatch(QWebEngineProfile& profile, const CookieLog& cookies, bool loopbackOnly, int pages,
              QObject* parent = nullptr);
    ~PageBatch() override;

    // Before start.
    void setHostRules(const HostRules& rules);
    void start(std::vector<text::Text> addresses, Hooks hooks);
    // HostRules::hold: the held hosts' pages are shown again now (the seller has answered in the
    // browser window), not after their probe time.
    void probeHeld();
    // No page starts any more and the pages being shown are dropped; finished follows.
    void stop();
    bool running() const { return m_running; }

private:
    class Run;
    void fill();
    void runEnded(Run* run, RenderedPage page);
    // Whether the page may start now; else, in how many ms it may (0: not by time).
    bool mayStartNow(std::size_t index, std::int64_t& laterMs) const;
    // HostRules::hold: the page waits, first of its host's, and the host with it.
    void holdHost(std::size_t index, const std::string& host, const RenderedPage& page);
    // Otherwise the host's pages not started yet are not tried.
    void dropHost(const std::string& host, PushBack why);
    const std::string& hostOf(std::size_t index) const { return m_hosts[index]; }

    QWebEngineProfile& m_profile;
    const CookieLog& m_cookies;
    const bool m_loopbackOnly;
    const int m_pages;
    std::vector<text::Text> m_addresses;
    std::vector<std::string> m_hosts; // of each address
    Hooks m_hooks;
    HostRules m_rules;
    std::deque<std::size_t> m_waiting; // not started yet, in their order
    std::vector<std::unique_ptr<Run>> m_runs;
    bool m_running = false;
    bool m_fillQueued = false;
    QTimer m_wake; // a page held by its host's spacing or probe time may start
    QElapsedTimer m_clock;
    engine::HostPace m_pace;
    std::set<std::string> m_answered; // hosts that showed a page that was no push back
    // HostRules::hold: the hosts held, and when each may be probed again (on m_clock; -1: a
    // probe is showing).
    std::map<std::string, std::int64_t> m_held;
};

} // namespace shibei::render
