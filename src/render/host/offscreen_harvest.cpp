#include "offscreen_harvest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "page_collector.h"
#include "profile_cookies.h"
#include "quiet_page.h"
#include "text/gb18030.h"

namespace shibei::render {

namespace {

// The viewport of a common desktop browser window: what the page's layout and lazy loading
// expect.
constexpr QSize Viewport{1280, 900};
// One page has this long in all: loading, waiting, scrolling and collecting. A page whose load
// event has not come after loadWaitMs is collected as it stands (a stalled pixel, a trickling
// picture, a page that never ends); the collection stops early enough to leave gatherReserveMs
// for reading what the page shows. A page that does not even answer that is given up at the
// bound.
// Tests shorten the bound with SHIBEI_RENDER_PAGE_BOUND_MS; the other two keep their share.
struct PageBounds {
    int pageMs = 60000;
    int loadWaitMs = 20000;
    int gatherReserveMs = 8000;
};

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

void setUnset(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name)) {
        qputenv(name, value);
    }
}

QString toQString(const text::Text& address) {
    return QString::fromStdString(text::gb18030ToUtf8(address).value_or(address));
}

RenderedPage renderOne(QWebEngineProfile& profile, const CookieLog& cookies,
                       const text::Text& address, bool loopbackOnly) {
    RenderedPage rendered;
    rendered.requested = address;
    QWebEngineView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(Viewport);
    auto* page = new QuietPage(&profile, &view);
    ImageRequests requests(loopbackOnly);
    page->setUrlRequestInterceptor(&requests);
    view.setPage(page);
    view.show();
    PageCollector collector(*page, requests);

    const PageBounds bounds = pageBounds();
    QEventLoop loop;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer sinceCollect;
    bool done = false;
    const QString requested = toQString(address);
    const auto collect = [&] {
        // A page that redirects finishes once, at its end; a second finish comes from a script
        // that navigates, and the first collection stands.
        if (sinceCollect.isValid()) {
            return;
        }
        sinceCollect.start();
        CollectTimes times;
        times.collectCapMs = std::max<int>(1000, bounds.pageMs - bounds.gatherReserveMs -
                                                     static_cast<int>(sinceStart.elapsed()));
        collector.collect(
            requested,
            [&](const Collected& collected) {
                rendered.item = collected.item;
                rendered.item.address = address;
                rendered.loginPage = collected.loginPage;
                if (!collected.cut.isEmpty()) {
                    rendered.cut = collected.cut.toStdString();
                }
                rendered.extras.referer = collected.address.toStdString();
                rendered.collectMs = static_cast<int>(sinceCollect.elapsed());
                done = true;
                loop.quit();
            },
            times);
    };
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        if (!sinceCollect.isValid()) {
            rendered.loaded = ok;
        }
        collect();
    });
    QTimer::singleShot(bounds.loadWaitMs, &loop, [&] {
        if (!sinceCollect.isValid()) {
            rendered.loaded = true; // it answered something; what it shows is collected below
            rendered.cut = "loading";
        }
        collect();
    });
    QTimer::singleShot(bounds.pageMs, &loop, &QEventLoop::quit);
    page->load(QUrl::fromUserInput(requested));
    loop.exec();
    if (!done) {
        // Not even the reading of what it shows came back in time: the page holds its scripts
        // in a loop.
        rendered.loaded = false;
        rendered.cut = "time";
    }
    rendered.extras.userAgent = profile.httpUserAgent().toStdString();
    rendered.cookies = cookies.cookies();
    page->setUrlRequestInterceptor(nullptr);
    return rendered;
}

} // namespace

void prepareOffscreenEnvironment() {
    setUnset("QT_QPA_PLATFORM", "offscreen");
    setUnset("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // WebEngine's sandbox will not run as root.
    if (::geteuid() == 0) {
        setUnset("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

namespace {

QtMessageHandler passedOn = nullptr;

// The engine's notes on stderr ("Sandboxing disabled by user.", a missing graphics backend) are
// nothing a user of the command line can act on, and would mix with its failed lines.
void onlyCritical(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && passedOn != nullptr) {
        passedOn(type, context, message);
    }
}

// Nothing that the engine or a page says reaches the program's stderr while pages are shown:
// fd 2 points at /dev/null meanwhile, and the engine's helper processes, started in this time,
// keep it so (a console message, a decoder's complaint, a line forged to look like the
// program's). SHIBEI_RENDER_LOG=1 leaves stderr as it is, for a developer.
class QuietStderr {
public:
    QuietStderr() {
        if (qEnvironmentVariable("SHIBEI_RENDER_LOG") == QLatin1String("1")) {
            return;
        }
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            restore();
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~QuietStderr() { restore(); }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    void restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    int m_saved = -1;
};

} // namespace

std::vector<RenderedPage> renderOffscreen(const OffscreenRequest& request) {
    const QuietStderr quiet;
    passedOn = qInstallMessageHandler(onlyCritical);
    static int argc = 1;
    static char name[] = "shibei-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        application = std::make_unique<QApplication>(argc, argv);
        // The engine's start-up report is for developers; rules in QT_LOGGING_RULES still win.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    }
    std::vector<RenderedPage> pages;
    {
        // Off the record: nothing of the run stays on the disk; the cookie file is the login.
        QWebEngineProfile profile;
        CookieLog cookies(*profile.cookieStore());
        addToStore(*profile.cookieStore(), request.cookies);
        for (const text::Text& address : request.addresses) {
            pages.push_back(renderOne(profile, cookies, address, request.loopbackOnly));
        }
    }
    qInstallMessageHandler(passedOn);
    return pages;
}

} // namespace shibei::render
