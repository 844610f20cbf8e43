#include "page_collector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "gather_script.h"
#include "page_findings.h"
#include "settle_script.h"

namespace shibei::render {

namespace {

// The page's own scripts cannot see nor change what runs here.
constexpr quint32 CollectorWorld = QWebEngineScript::ApplicationWorld;

// The kept answers of the page's own requests as a JSON array that is safe to put into a script:
// what the page's world gave back is parsed and written anew, so no text of the page's can reach
// the collector's world as code.
QString answersOf(const QVariant& read) {
    const QJsonDocument answers = QJsonDocument::fromJson(read.toString().toUtf8());
    return QString::fromUtf8(QJsonDocument(answers.isArray() ? answers.array() : QJsonArray())
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

PageCollector::PageCollector(QWebEnginePage& page, ImageRequests& requests, QObject* parent,
                             bool keepAnswers)
    : QObject(parent), m_page(&page), m_requests(requests) {
    QWebEngineScript agent;
    agent.setName(QStringLiteral("shibei-frame-agent"));
    agent.setInjectionPoint(QWebEngineScript::DocumentReady);
    agent.setRunsOnSubFrames(true);
    agent.setWorldId(CollectorWorld);
    agent.setSourceCode(frameAgentScript());
    page.scripts().insert(agent);
    // From the document's making on, so that no finished request and no change goes unseen.
    QWebEngineScript settle;
    settle.setName(QStringLiteral("shibei-settle-agent"));
    settle.setInjectionPoint(QWebEngineScript::DocumentCreation);
    settle.setRunsOnSubFrames(true);
    settle.setWorldId(CollectorWorld);
    settle.setSourceCode(settleAgentScript());
    page.scripts().insert(settle);
    // In the page's own world, before its scripts: the answers of its requests are seen only
    // there.
    if (keepAnswers) {
        QWebEngineScript answers;
        answers.setName(QStringLiteral("shibei-data-answers"));
        answers.setInjectionPoint(QWebEngineScript::DocumentCreation);
        answers.setRunsOnSubFrames(false);
        answers.setWorldId(QWebEngineScript::MainWorld);
        answers.setSourceCode(dataAnswersScript());
        page.scripts().insert(answers);
    }
}

void PageCollector::abandon() {
    ++m_run;
    m_done = nullptr;
}

void PageCollector::collect(const QString& requested, std::function<void(const Collected&)> done,
                            CollectTimes times) {
    ++m_run;
    m_requested = requested;
    m_done = std::move(done);
    m_times = times;
    m_clock.start();
    m_passes = 0;
    m_outOfSteps = false;
    m_changes = -1;
    m_added = -1;
    m_addedAt = 0;
    m_addedSince = false;
    m_shown = false;
    // Changes before the collection began are the loading that the load event ended.
    m_changedAt = -m_times.quietMs;
    waitQuiet([this] { startPass(-1); });
}

bool PageCollector::overdue() const {
    return m_clock.elapsed() >= m_times.collectCapMs;
}

void PageCollector::waitQuiet(std::function<void()> then) {
    // The first look waits too: what the last screen showed has a frame or two to ask for more.
    QTimer::singleShot(m_times.pollMs, this,
                       [this, run = m_run, from = m_clock.elapsed(), then = std::move(then)] {
                           lookQuiet(run, from, then);
                       });
}

void PageCollector::lookQuiet(int run, qint64 waitFrom, std::function<void()> then) {
    if (!m_page) {
        return;
    }
    m_page->runJavaScript(
        settleReadScript(), CollectorWorld,
        [this, run, waitFrom, then = std::move(then)](const QVariant& read) mutable {
            if (run != m_run) {
                return;
            }
            noteRead(read);
            const qint64 now = m_clock.elapsed();
            // Where the agent does not run (an error page), nothing would tell that a
            // request has finished.
            const bool quiet = m_requests.sinceLastRequest() >= m_times.quietMs &&
                               (m_changes < 0 || m_requests.pending(m_times.pendingCapMs) == 0) &&
                               now - m_changedAt >= m_times.quietMs;
            if (quiet || now - waitFrom >= m_times.quietCapMs || overdue()) {
                then();
                return;
            }
            QTimer::singleShot(m_times.pollMs, this, [this, run, waitFrom, then]() mutable {
                lookQuiet(run, waitFrom, std::move(then));
            });
        });
}

void PageCollector::noteRead(const QVariant& read) {
    const QVariantMap settled = read.toMap();
    if (settled.isEmpty()) {
        return;
    }
    std::vector<FinishedRequest> finished;
    for (const QVariant& entry : settled.value(QStringLiteral("finished")).toList()) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2) {
            finished.push_back({pair[0].toString(), pair[1].toDouble()});
        }
    }
    m_requests.finished(finished);
    const double changes = settled.value(QStringLiteral("changes")).toDouble();
    if (m_changes >= 0 && changes != m_changes) {
        m_changedAt = m_clock.elapsed();
    }
    m_changes = changes;
    const double added = settled.value(QStringLiteral("added")).toDouble();
    if (m_added >= 0 && added != m_added) {
        m_addedAt = m_clock.elapsed();
        m_addedSince = true;
    }
    m_added = added;
    m_shown = settled.value(QStringLiteral("shown")).toBool();
}

bool PageCollector::drawingLate() const {
    return (m_addedSince || !m_shown) && m_clock.elapsed() - m_addedAt < m_times.lateQuietMs;
}

void PageCollector::settleLate() {
    if (!drawingLate() || overdue()) {
        askFrames();
        return;
    }
    const double before = m_added;
    lookLate(m_run, [this, before] {
        // What was added meanwhile may wait below or above where the pass left the page, and its
        // requests have only begun: one more pass over it where the passes allow.
        if (m_added == before || m_passes >= m_times.maxPasses || overdue()) {
            askFrames();
            return;
        }
        waitQuiet([this] { afterPass(); });
    });
}

void PageCollector::lookLate(int run, std::function<void()> then) {
    QTimer::singleShot(m_times.pollMs, this, [this, run, then = std::move(then)]() mutable {
        if (!m_page || run != m_run) {
            return;
        }
        m_page->runJavaScript(settleReadScript(), CollectorWorld,
                              [this, run, then = std::move(then)](const QVariant& read) mutable {
                                  if (run != m_run) {
                                      return;
                                  }
                                  noteRead(read);
                                  if (!drawingLate() || overdue()) {
                                      then();
                                      return;
                                  }
                                  lookLate(run, std::move(then));
                              });
    });
}

void PageCollector::startPass(int from) {
    if (!m_page) {
        return;
    }
    m_page->runJavaScript(passMarkScript(), CollectorWorld);
    if (from < 0) {
        scrollStep(m_run, 0);
        return;
    }
    m_page->runJavaScript(
        scrollBackScript(from), CollectorWorld, [this, run = m_run](const QVariant&) {
            QTimer::singleShot(m_times.stepMs, this, [this, run] { scrollStep(run, 0); });
        });
}

void PageCollector::scrollStep(int run, int step) {
    if (!m_page || run != m_run) {
        return;
    }
    m_page->runJavaScript(
        scrollStepScript(), CollectorWorld, [this, run, step](const QVariant& atBottom) {
            if (run != m_run) {
                return;
            }
            m_outOfSteps = m_outOfSteps || (!atBottom.toBool() && step + 1 >= m_times.maxSteps);
            if (atBottom.toBool() || step + 1 >= m_times.maxSteps || overdue()) {
                waitQuiet([this] { afterPass(); });
                return;
            }
            QTimer::singleShot(m_times.stepMs, this,
                               [this, run, step] { scrollStep(run, step + 1); });
        });
}

void PageCollector::afterPass() {
    if (!m_page) {
        return;
    }
    if (++m_passes >= m_times.maxPasses || overdue()) {
        settleLate();
        return;
    }
    m_page->runJavaScript(passChangeScript(), CollectorWorld,
                          [this, run = m_run](const QVariant& from) {
                              if (run != m_run) {
                                  return;
                              }
                              bool read = false;
                              const double top = from.toDouble(&read);
                              if (!read || top < 0) {
                                  settleLate();
                              } else {
                                  startPass(static_cast<int>(top));
                              }
                          });
}

void PageCollector::askFrames() {
    if (!m_page) {
        return;
    }
    m_page->runJavaScript(askFramesScript(), CollectorWorld,
                          [this, run = m_run](const QVariant& asked) {
                              if (run != m_run) {
                                  return;
                              }
                              QTimer::singleShot(asked.toInt() > 0 ? m_times.frameAnswerMs : 0,
                                                 this, [this] { gather(); });
                          });
}

void PageCollector::gather() {
    if (!m_page) {
        return;
    }
    m_page->runJavaScript(dataAnswersReadScript(), QWebEngineScript::MainWorld,
                          [this, run = m_run](const QVariant& read) {
                              // The read always gives a text on a live page; nothing comes
                              // only from a page being deleted.
                              if (run != m_run || !read.isValid() || !m_page) {
                                  return;
                              }
                              gatherWith(answersOf(read));
                          });
}

void PageCollector::gatherWith(const QString& answers) {
    m_page->runJavaScript(
        gatherScript(answers), CollectorWorld, [this, run = m_run](const QVariant& json) {
            // A page being deleted answers every script that has not answered with nothing, from
            // its destructor: it is no page to read any more.
            if (run != m_run || !json.isValid()) {
                return;
            }
            const PageFindings findings = parseFindings(json.toString());
            Collected collected;
            collected.address =
                findings.address.isEmpty() ? m_page->url().toString() : findings.address;
            collected.item = renderedItemOf(findings, m_requests.images());
            collected.loginPage = looksLikeLogin(findings, m_requested);
            collected.verification = looksLikeVerification(findings, m_requested);
            if (findings.full) {
                collected.cut = QStringLiteral("pictures");
            } else if (m_outOfSteps) {
                collected.cut = QStringLiteral("scroll steps");
            } else if (overdue()) {
                collected.cut = QStringLiteral("time");
            }
            m_page->runJavaScript(scrollHomeScript(), CollectorWorld);
            if (m_done) {
                const auto done = std::move(m_done);
                m_done = nullptr;
                done(collected);
            }
        });
}

} // namespace shibei::render
