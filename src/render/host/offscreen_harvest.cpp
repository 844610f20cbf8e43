#include "offscreen_harvest.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QWebEngineProfile>

#include <map>
#include <memory>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "page_batch.h"
#include "profile_cookies.h"
#include "profile_folder.h"
#include "shop_walk.h"

namespace shibei::render {

namespace {

void setUnset(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name)) {
        qputenv(name, value);
    }
}

// The bound on a page's script heap, MiB. Each page has a renderer process of its own, so
// --pages 8 may hold eight times this: it is what keeps a page whose script allocates without end
// from taking the machine (V8 ends that renderer, and the page fails alone) while leaving a
// heavy item page (rarely past 200 MiB of script heap) room. A per-process address-space limit
// (RLIMIT_AS) cannot serve instead: V8 reserves its heap cages as gigabytes of address space up
// front, and a renderer under such a limit would not start. What the bound leaves out (decoded
// pictures, array buffers) lives outside the script heap. Tests set it low with
// SHIBEI_RENDER_SCRIPT_MEMORY_MB.
constexpr int ScriptHeapMiB = 512;

QByteArray scriptHeapFlag() {
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("SHIBEI_RENDER_SCRIPT_MEMORY_MB", &given);
    const int mib = given && asked >= 16 ? asked : ScriptHeapMiB;
    return "--js-flags=--max-old-space-size=" + QByteArray::number(mib);
}

} // namespace

void prepareOffscreenEnvironment() {
    setUnset("QT_QPA_PLATFORM", "offscreen");
    setUnset("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // Added to flags that the caller gave too, unless they set the script engine's own.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--js-flags")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + ' ' + scriptHeapFlag());
    }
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

namespace {

// The items of the shops' lists, each once, or nothing when the hook wants them only listed.
std::vector<text::Text> walkShops(QWebEngineProfile& profile, const OffscreenRequest& request,
                                  const OffscreenHooks& hooks) {
    std::vector<text::Text> items;
    std::set<text::Text> taken;
    for (const text::Text& list : request.addresses) {
        const std::size_t left = request.limit > 0 ? request.limit - items.size() : 0;
        if (request.limit > 0 && left == 0) {
            break;
        }
        ShopBounds bounds;
        bounds.pageMs = pageBounds().pageMs;
        ShopWalk walk(profile, request.loopbackOnly, left, bounds);
        ShopListing listing;
        QEventLoop loop;
        walk.start(list, [&](ShopListing found) {
            listing = std::move(found);
            loop.quit();
        });
        loop.exec();
        std::vector<text::Text> found;
        for (text::Text& item : listing.items) {
            if (taken.insert(item).second) {
                found.push_back(std::move(item));
            }
        }
        const ShopList state = listing.loginPage      ? ShopList::LoginPage
                               : listing.verification ? ShopList::Verification
                               : listing.loaded       ? ShopList::Read
                                                      : ShopList::NotLoaded;
        if (hooks.shopListed && !hooks.shopListed(list, found, listing.notes, state)) {
            continue;
        }
        items.insert(items.end(), found.begin(), found.end());
    }
    return items;
}

} // namespace

std::string runOffscreen(const OffscreenRequest& request, const OffscreenHooks& hooks) {
    const QuietStderr quiet;
    passedOn = qInstallMessageHandler(onlyCritical);
    static int argc = 1;
    static char name[] = "shibei-cli";
    static char* argv[] = {name, nullptr};
    // Absolute, as the engine wants its storage paths.
    const QString profileFolder = !request.useProfile ? QString()
                                  : request.profileFolder.empty()
                                      ? windowProfileFolder()
                                      : QDir::cleanPath(QDir().absoluteFilePath(
                                            QString::fromStdString(request.profileFolder)));
    std::unique_ptr<QApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        // Before the engine starts; a caller that made the application (a test) keeps its own.
        if (request.useProfile) {
            keepEngineDataIn(profileFolder);
        }
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        application = std::make_unique<QApplication>(argc, argv);
        // The engine's start-up report is for developers; rules in QT_LOGGING_RULES still win.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    }
    std::string refused;
    {
        std::unique_ptr<ProfileLock> lock;
        std::unique_ptr<QWebEngineProfile> profile;
        if (request.useProfile) {
            lock = std::make_unique<ProfileLock>(profileFolder);
            if (!lock->held()) {
                refused = "the profile " + profileFolder.toStdString() +
                          " is open in another program (the browser window?): close it, or "
                          "give --cookies";
            } else {
                profile = openProfileIn(profileFolder);
            }
        } else {
            // Off the record: nothing of the run stays on the disk; the cookie file is the login.
            profile = std::make_unique<QWebEngineProfile>();
        }
        if (profile) {
            CookieLog cookies(*profile->cookieStore());
            addToStore(*profile->cookieStore(), request.cookies);
            const std::vector<text::Text> addresses =
                request.shop ? walkShops(*profile, request, hooks) : request.addresses;
            std::vector<text::Text> taken(addresses.begin(),
                                          request.limit > 0 && request.limit < addresses.size()
                                              ? addresses.begin() +
                                                    static_cast<std::ptrdiff_t>(request.limit)
                                              : addresses.end());
            if (hooks.skip) {
                std::erase_if(taken,
                              [&](const text::Text& address) { return hooks.skip(address); });
            }
            PageBatch batch(*profile, cookies, request.loopbackOnly, request.pages);
            QEventLoop loop;
            PageBatch::Hooks batchHooks;
            batchHooks.started = [&](std::size_t index) {
                if (hooks.started) {
                    hooks.started(taken[index]);
                }
            };
            batchHooks.done = [&](std::size_t, RenderedPage page) {
                if (hooks.done) {
                    hooks.done(std::move(page));
                }
            };
            batchHooks.notTried = [&](std::size_t index, PushBack why) {
                if (hooks.notTried) {
                    hooks.notTried(taken[index], why);
                }
            };
            batchHooks.mayStart = hooks.mayStart;
            HostRules rules;
            rules.waitSeconds = request.waitSeconds;
            batch.setHostRules(rules);
            batchHooks.finished = [&] { loop.quit(); };
            batch.start(taken, std::move(batchHooks));
            if (batch.running()) {
                loop.exec();
            }
        }
    }
    qInstallMessageHandler(passedOn);
    return refused;
}

std::vector<RenderedPage> renderOffscreen(const OffscreenRequest& request) {
    std::multimap<text::Text, RenderedPage> byAddress;
    OffscreenHooks hooks;
    hooks.done = [&](RenderedPage page) {
        const text::Text requested = page.requested;
        byAddress.emplace(requested, std::move(page));
    };
    runOffscreen(request, hooks);
    std::vector<RenderedPage> pages;
    for (const text::Text& address : request.addresses) {
        const auto found = byAddress.find(address);
        if (found != byAddress.end()) {
            pages.push_back(std::move(found->second));
            byAddress.erase(found);
        }
    }
    return pages;
}

} // namespace shibei::render
