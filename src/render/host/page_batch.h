#pragma once

// Renders many pages in one profile: up to `pages` of them at once, each in a view of its own that
// never reaches a screen, each collected as the single rendered job collects its page and handed
// back as a plain value the moment it is done. The command line's --render and the window's
// batch both run their items through it, so that the web engine starts once for a whole list.
//
// Thread: the thread that made the profile, with its event loop running. Callbacks come on that
// thread. The batch owns its views; the caller owns the profile and keeps it alive longer.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    };

    // cookies: the log of profile's store, for the image fetches. pages: 1..MaxPagesAtOnce.
    PageBatch(QWebEngineProfile& profile, const CookieLog& cookies, bool loopbackOnly, int pages,
              QObject* parent = nullptr);
    ~PageBatch() override;

    void start(std::vector<text::Text> addresses, Hooks hooks);
    // No page starts any more and the pages being shown are dropped; finished follows.
    void stop();
    bool running() const { return m_running; }

private:
    class Run;
    void fill();
    void runEnded(Run* run, RenderedPage page);

    QWebEngineProfile& m_profile;
    const CookieLog& m_cookies;
    const bool m_loopbackOnly;
    const int m_pages;
    std::vector<text::Text> m_addresses;
    Hooks m_hooks;
    std::size_t m_next = 0;
    std::vector<std::unique_ptr<Run>> m_runs;
    bool m_running = false;
    bool m_fillQueued = false;
};

} // namespace shibei::render
