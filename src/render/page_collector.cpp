#include "page_collector.h"

#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

#include "gather_script.h"
#include "page_findings.h"

namespace shibei::render {

namespace {

// The page's own scripts cannot see nor change what runs here.
constexpr quint32 CollectorWorld = QWebEngineScript::ApplicationWorld;

} // namespace

PageCollector::PageCollector(QWebEnginePage& page, ImageRequests& requests, QObject* parent)
    : QObject(parent), m_page(&page), m_requests(requests) {
    m_poll.setInterval(50);
    QWebEngineScript agent;
    agent.setName(QStringLiteral("shibei-frame-agent"));
    agent.setInjectionPoint(QWebEngineScript::DocumentReady);
    agent.setRunsOnSubFrames(true);
    agent.setWorldId(CollectorWorld);
    agent.setSourceCode(frameAgentScript());
    page.scripts().insert(agent);
}

void PageCollector::collect(const QString& requested, std::function<void(const Collected&)> done,
                            CollectTimes times) {
    m_requested = requested;
    m_done = std::move(done);
    m_times = times;
    waitQuiet([this] { scrollStep(0); });
}

void PageCollector::waitQuiet(std::function<void()> then) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_poll.disconnect();
    connect(&m_poll, &QTimer::timeout, this, [this, clock, then = std::move(then)] {
        if (m_requests.sinceLastRequest() < m_times.quietMs &&
            clock->elapsed() < m_times.quietCapMs) {
            return;
        }
        m_poll.stop();
        then();
    });
    m_poll.start();
}

void PageCollector::scrollStep(int step) {
    if (!m_page) {
        return;
    }
    m_page->runJavaScript(
        scrollStepScript(), CollectorWorld, [this, step](const QVariant& atBottom) {
            if (atBottom.toBool() || step + 1 >= m_times.maxSteps) {
                waitQuiet([this] { askFrames(); });
                return;
            }
            QTimer::singleShot(m_times.stepMs, this, [this, step] { scrollStep(step + 1); });
        });
}

void PageCollector::askFrames() {
    if (!m_page) {
        return;
    }
    m_page->runJavaScript(askFramesScript(), CollectorWorld, [this](const QVariant& asked) {
        QTimer::singleShot(asked.toInt() > 0 ? m_times.frameAnswerMs : 0, this,
                           [this] { gather(); });
    });
}

void PageCollector::gather() {
    if (!m_page) {
        return;
    }
    m_page->runJavaScript(gatherScript(), CollectorWorld, [this](const QVariant& json) {
        const PageFindings findings = parseFindings(json.toString());
        Collected collected;
        collected.address =
            findings.address.isEmpty() ? m_page->url().toString() : findings.address;
        collected.item = renderedItemOf(findings, m_requests.images());
        collected.loginPage = looksLikeLogin(findings, m_requested);
        m_page->runJavaScript(scrollHomeScript(), CollectorWorld);
        if (m_done) {
            const auto done = std::move(m_done);
            m_done = nullptr;
            done(collected);
        }
    });
}

} // namespace shibei::render
