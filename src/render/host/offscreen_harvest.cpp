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

#include <unistd.h>

#include "page_collector.h"
#include "profile_cookies.h"
#include "text/gb18030.h"

namespace shibei::render {

namespace {

// The viewport of a common desktop browser window: what the page's layout and lazy loading
// expect.
constexpr QSize Viewport{1280, 900};
// A page that neither loads nor goes quiet in this time is collected as it stands.
constexpr int PageCapMs = 60000;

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
    auto* page = new QWebEnginePage(&profile, &view);
    ImageRequests requests(loopbackOnly);
    page->setUrlRequestInterceptor(&requests);
    view.setPage(page);
    view.show();
    PageCollector collector(*page, requests);

    QEventLoop loop;
    QElapsedTimer sinceLoad;
    QTimer::singleShot(PageCapMs, &loop, &QEventLoop::quit);
    const QString requested = toQString(address);
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        // A page that redirects finishes once, at its end; a second finish comes from a script
        // that navigates, and the first collection stands.
        if (sinceLoad.isValid()) {
            return;
        }
        sinceLoad.start();
        rendered.loaded = ok;
        collector.collect(requested, [&](const Collected& collected) {
            rendered.item = collected.item;
            rendered.item.address = address;
            rendered.loginPage = collected.loginPage;
            rendered.extras.referer = collected.address.toStdString();
            rendered.collectMs = static_cast<int>(sinceLoad.elapsed());
            loop.quit();
        });
    });
    page->load(QUrl::fromUserInput(requested));
    loop.exec();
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

} // namespace

std::vector<RenderedPage> renderOffscreen(const OffscreenRequest& request) {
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
