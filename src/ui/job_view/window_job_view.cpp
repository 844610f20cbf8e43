#include "job_view/window_job_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QStringList>
#include <QTextCharFormat>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>

#include "engine/dispatch.h"
#include "engine/retry_job.h"
#include "job_view/captions.h"
#include "job_view/failure_caption.h"
#include "text_codec.h"
#include "window/folder_check.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/progress_bar.h"
#include "window/transparent_label.h"

namespace shibei::ui {

namespace {

// One batch's edits of the two lists: each list is edited as one block, so a batch of a thousand
// links costs one layout and one repaint.
class Batch {
public:
    explicit Batch(MainWindow& window) : m_window(window) {}
    ~Batch() {
        finish(m_images, *m_window.imageList());
        finish(m_stylesheets, *m_window.stylesheetList());
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Adds text at the end of the image list; returns where it stands.
    std::pair<int, int> appendImage(const QString& text) {
        return append(m_images, *m_window.imageList(), text);
    }
    void appendStylesheet(const QString& text) {
        append(m_stylesheets, *m_window.stylesheetList(), text);
    }

private:
    static std::pair<int, int> append(std::optional<QTextCursor>& cursor, ListBox& list,
                                      const QString& text) {
        if (!cursor) {
            cursor.emplace(list.document());
            cursor->beginEditBlock();
        }
        cursor->movePosition(QTextCursor::End);
        // Plain text, not the red of a failed link that may stand just before.
        cursor->setCharFormat(QTextCharFormat());
        const int start = cursor->position();
        // insertText turns "\r\n", "\r" and "\n" into block breaks, so nothing else needs mapping.
        cursor->insertText(text);
        return {start, cursor->position()};
    }
    static void finish(std::optional<QTextCursor>& cursor, ListBox& list) {
        if (!cursor) {
            return;
        }
        cursor->endEditBlock();
        cursor->movePosition(QTextCursor::End);
        list.setTextCursor(*cursor);
        list.ensureCursorVisible();
    }

    MainWindow& m_window;
    std::optional<QTextCursor> m_images;
    std::optional<QTextCursor> m_stylesheets;
};

using Event = std::function<void(MainWindow&, Batch&)>;

} // namespace

struct WindowJobView::Queue {
    std::mutex mutex;
    std::condition_variable drained;
    std::vector<Event> events;
    bool batchComing = false;
    bool windowGone = false;
    // The live inputs, kept in step with the boxes by the window's thread.
    text::Text address;
    text::Text folder;
    text::Text format;
    bool harvest = false;
    int transfers = 1;

    // The window's thread only. The relay lives on that thread and times the batches; it is
    // deleted with the queue.
    MainWindow* window = nullptr;
    QObject* relay = nullptr;
    // Where each listed link that has not ended yet stands in the image list.
    std::map<std::pair<engine::JobId, std::int32_t>, std::pair<int, int>> listings;
    // The page texts that failed in each running job, as the counter area names them, each
    // with its address; given up at the job's end.
    std::map<engine::JobId, QStringList> failedTexts;
    // The first of them in brief, for the counter's failure line.
    std::map<engine::JobId, QString> firstFailedText;
    // How each running job's item page failed, when it did: the cause told when nothing came.
    std::map<engine::JobId, engine::Outcome> itemPageFailures;
    // The links each running job failed, by their index; and those of the last job to end.
    std::map<engine::JobId, std::map<std::int32_t, text::Text>> failedLinks;
    std::vector<text::Text> lastFailedLinks;
    // The running jobs that runRetryable started, with their way to run again; and the last
    // one to end's.
    std::map<engine::JobId, std::function<void()>> retries;
    std::function<void()> lastRetry;

    ~Queue() {
        if (QThread::currentThread() == relay->thread()) {
            delete relay;
        } else {
            relay->deleteLater();
        }
    }

    // Shows every queued event. Thread: the window's.
    void flush() {
        std::vector<Event> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(events);
            batchComing = false;
        }
        drained.notify_all();
        if (window == nullptr || batch.empty()) {
            return;
        }
        Batch edits(*window);
        for (const Event& event : batch) {
            event(*window, edits);
        }
    }
};

WindowJobView::WindowJobView(MainWindow& window) : m_queue(std::make_shared<Queue>()) {
    Queue& queue = *m_queue;
    queue.window = &window;
    queue.relay = new QObject;
    queue.address = toText(window.addressBox()->text());
    queue.folder = toText(window.folderBox()->text());
    queue.format = toText(window.formatBox()->currentText());
    queue.harvest = window.harvestBox()->isChecked();
    queue.transfers = window.transfers();

    // Each box updates its copy as it changes; the relay ends the connections with the queue.
    const std::weak_ptr<Queue> weak = m_queue;
    auto keep = [weak](auto field) {
        return [weak, field](const auto& value) {
            if (const auto queue = weak.lock()) {
                std::lock_guard lock(queue->mutex);
                field(*queue, value);
            }
        };
    };
    QObject::connect(window.addressBox(), &QLineEdit::textChanged, queue.relay,
                     keep([](Queue& q, const QString& s) { q.address = toText(s); }));
    QObject::connect(window.folderBox(), &QLineEdit::textChanged, queue.relay,
                     keep([](Queue& q, const QString& s) { q.folder = toText(s); }));
    QObject::connect(window.formatBox(), &QComboBox::currentTextChanged, queue.relay,
                     keep([](Queue& q, const QString& s) { q.format = toText(s); }));
    QObject::connect(window.harvestBox(), &QCheckBox::toggled, queue.relay,
                     keep([](Queue& q, bool checked) { q.harvest = checked; }));
    QObject::connect(&window, &MainWindow::transfersChanged, queue.relay,
                     keep([](Queue& q, int count) { q.transfers = count; }));
}

WindowJobView::~WindowJobView() = default;

void WindowJobView::forgetWindow() {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->windowGone = true;
        m_queue->events.clear();
        m_queue->address.clear();
        m_queue->folder.clear();
        m_queue->format.clear();
        m_queue->harvest = false;
        m_queue->transfers = 1;
    }
    m_queue->drained.notify_all();
    m_queue->window = nullptr;
    m_queue->listings.clear();
    m_queue->failedLinks.clear();
    m_queue->lastFailedLinks.clear();
    m_queue->retries.clear();
    m_queue->lastRetry = nullptr;
    m_position = 0;
}

std::vector<text::Text> WindowJobView::lastFailedLinks() const {
    return m_queue->lastFailedLinks;
}

namespace {

// The job that runRetryable runs on this worker thread, until the first job it starts takes it.
thread_local const std::function<void()>* t_retryable = nullptr;

} // namespace

void WindowJobView::runRetryable(const std::function<void()>& job) {
    t_retryable = &job;
    job();
    t_retryable = nullptr;
}

std::function<void()> WindowJobView::lastRetry() const {
    return m_queue->lastRetry;
}

void WindowJobView::flushNow() {
    m_queue->flush();
}

template <typename E> void WindowJobView::post(E event) {
    const bool onWindowThread = QThread::currentThread() == m_queue->relay->thread();
    std::unique_lock lock(m_queue->mutex);
    if (m_queue->windowGone) {
        return;
    }
    if (m_queue->events.size() >= MaxQueuedEvents) {
        if (onWindowThread) {
            lock.unlock();
            m_queue->flush();
            lock.lock();
        } else {
            m_queue->drained.wait(lock, [&] {
                return m_queue->events.size() < MaxQueuedEvents || m_queue->windowGone;
            });
        }
        if (m_queue->windowGone) {
            return;
        }
    }
    m_queue->events.emplace_back(std::move(event));
    if (m_queue->batchComing) {
        return;
    }
    m_queue->batchComing = true;
    lock.unlock();
    // The timer must start on the relay's thread; the queue outlives both posted calls.
    const std::shared_ptr<Queue> queue = m_queue;
    QMetaObject::invokeMethod(
        queue->relay,
        [queue] { QTimer::singleShot(BatchInterval, queue->relay, [queue] { queue->flush(); }); },
        Qt::QueuedConnection);
}

text::Text WindowJobView::addressText() {
    std::lock_guard lock(m_queue->mutex);
    return m_queue->address;
}

text::Text WindowJobView::folderText() {
    std::lock_guard lock(m_queue->mutex);
    return m_queue->folder;
}

text::Text WindowJobView::formatText() {
    std::lock_guard lock(m_queue->mutex);
    return m_queue->format;
}

bool WindowJobView::harvestChecked() {
    std::lock_guard lock(m_queue->mutex);
    return m_queue->harvest;
}

int WindowJobView::transfers() {
    std::lock_guard lock(m_queue->mutex);
    return m_queue->transfers;
}

std::int32_t WindowJobView::progressPosition() {
    return m_position;
}

void WindowJobView::jobStarted(engine::JobId job, engine::JobKind kind) {
    std::function<void()> retry;
    if (t_retryable != nullptr) {
        retry = *t_retryable;
        t_retryable = nullptr;
    }
    const std::shared_ptr<Queue> queue = m_queue;
    post([queue, job, kind, retry = std::move(retry)](MainWindow& window, Batch&) {
        if (retry) {
            queue->retries[job] = retry;
        }
        window.downloadButton()->setText(QString::fromUtf8(BusyCaption));
        if (kind == engine::JobKind::Page) {
            window.downloadButton()->setEnabled(false);
            window.counterLabel()->clear();
            window.counterLabel()->setToolTip(QString());
            window.counterLabel()->setFailureLineShown(false);
        }
    });
}

void WindowJobView::progressMoved(engine::JobId, std::int32_t position) {
    const std::int32_t stored = std::clamp<std::int32_t>(position, 0, ProgressBar::MaximumStored);
    m_position = stored;
    post([stored](MainWindow& window, Batch&) { window.progressBar()->setStoredPosition(stored); });
}

void WindowJobView::linkListed(const engine::ListedLink& link) {
    // A page job's links stand one a line; single images run on in the line they start.
    QString text = toQString(link.link);
    if (link.kind == engine::JobKind::Page) {
        text += QStringLiteral("\r\n");
    }
    const std::shared_ptr<Queue> queue = m_queue;
    post([queue, key = std::make_pair(link.job, link.index), text](MainWindow&, Batch& batch) {
        queue->listings[key] = batch.appendImage(text);
    });
}

void WindowJobView::linkEnded(const engine::ListedLink& link, const engine::Outcome& outcome,
                              const engine::JobCounts& counts) {
    const std::shared_ptr<Queue> queue = m_queue;
    const QString reason = failureCaption(outcome);
    const engine::OutcomeKind kind = outcome.kind;
    const bool saved = kind == engine::OutcomeKind::Saved;
    const text::Text failedLink = kind == engine::OutcomeKind::Failed ? link.link : text::Text();
    post([queue, key = std::make_pair(link.job, link.index), reason, kind, saved, failedLink,
          count = counts.saved](MainWindow& window, Batch&) {
        const auto listing = queue->listings.find(key);
        if (listing == queue->listings.end()) {
            return;
        }
        const auto [start, end] = listing->second;
        if (kind == engine::OutcomeKind::Failed) {
            window.imageList()->markFailed(start, end, reason);
            queue->failedLinks[key.first][key.second] = failedLink;
        } else if (kind == engine::OutcomeKind::AlreadyThere) {
            window.imageList()->markAlreadyThere(start, end);
        }
        queue->listings.erase(listing);
        if (saved) {
            window.counterLabel()->setText(counterText(count));
            window.counterLabel()->setFailureLineShown(false);
        }
    });
}

void WindowJobView::stylesheetListed(engine::JobId, const text::Text& address) {
    post([text = toQString(address) + QStringLiteral("\r\n\r\n")](MainWindow&, Batch& batch) {
        batch.appendStylesheet(text);
    });
}

void WindowJobView::pageTextFailed(engine::JobId job, engine::PageText which,
                                   const text::Text& address, const engine::Outcome& outcome) {
    // The lists hold images and stylesheets only: the counter area names the text at the job's
    // end, and its tooltip gives the address.
    const std::shared_ptr<Queue> queue = m_queue;
    post([queue, job, which, outcome, caption = pageTextCaption(which, outcome),
          brief = briefPageTextCaption(which, outcome),
          address = toQString(address)](MainWindow&, Batch&) {
        queue->failedTexts[job].append(caption + QString::fromUtf8("：") + address);
        queue->firstFailedText.try_emplace(job, brief);
        if (which == engine::PageText::ItemPage) {
            queue->itemPageFailures.try_emplace(job, outcome);
        }
    });
}

void WindowJobView::jobFinished(engine::JobId job, engine::JobKind kind,
                                const engine::JobCounts& counts) {
    if (kind == engine::JobKind::Page) {
        m_position = 0;
    }
    const std::shared_ptr<Queue> queue = m_queue;
    post([queue, job, kind, counts](MainWindow& window, Batch&) {
        const QStringList texts = queue->failedTexts[job];
        queue->failedTexts.erase(job);
        queue->lastFailedLinks.clear();
        for (const auto& [index, link] : queue->failedLinks[job]) {
            queue->lastFailedLinks.push_back(link);
        }
        queue->failedLinks.erase(job);
        const auto retry = queue->retries.find(job);
        queue->lastRetry = retry != queue->retries.end() ? retry->second : nullptr;
        if (retry != queue->retries.end()) {
            queue->retries.erase(retry);
        }
        const QString firstText = queue->firstFailedText[job];
        queue->firstFailedText.erase(job);
        const auto failure = queue->itemPageFailures.find(job);
        const engine::Outcome itemPage =
            failure != queue->itemPageFailures.end() ? failure->second : engine::Outcome::saved(1);
        if (failure != queue->itemPageFailures.end()) {
            queue->itemPageFailures.erase(failure);
        }
        CounterLabel& counter = *window.counterLabel();
        // The label has room for three lines: a failure line too long for its width ends in
        // "…" rather than wrapping out of sight (the tooltip holds every failed text whole).
        const QString failureLine = counter.fontMetrics().elidedText(
            failedText(counts.failed, counts.failedTexts, firstText), Qt::ElideRight,
            counter.contentsRect().width());
        counter.setText(counterText(counts.saved) + QLatin1Char('\n') +
                        alreadyThereText(counts.alreadyThere) + QLatin1Char('\n') + failureLine);
        counter.setFailureLineShown(counts.failed > 0);
        counter.setToolTip(texts.join(QLatin1Char('\n')));
        window.downloadButton()->setText(QString::fromUtf8(IdleCaption));
        if (kind == engine::JobKind::Page) {
            window.downloadButton()->setEnabled(true);
            window.progressBar()->setStoredPosition(0);
            if (counts.saved + counts.alreadyThere + counts.failed == 0) {
                emit window.pageJobFoundNoImage(counts.leftOutByFormat, counts.loginPage, itemPage);
            }
        }
        emit window.jobEnded(counts.saved, counts.failed + counts.failedTexts);
    });
}

std::shared_ptr<WindowJobView> attachJobView(MainWindow& window) {
    auto view = std::make_shared<WindowJobView>(window);
    window.setJobView(view);
    QObject::connect(&window, &MainWindow::goingAway, &window, [view] { view->forgetWindow(); });
    QObject::connect(window.downloadButton(), &QPushButton::clicked, &window, [&window, view] {
        // The text as typed when the job was asked for: a question asked first takes the focus,
        // and the box's own rule on losing it must not change the address that then runs.
        const QString typed = window.addressBox()->text();
        const auto start = [view, &window, typed] {
            setBoxText(*window.addressBox(), typed);
            engine::onDownloadClicked(view);
        };
        // Without an address nothing would be saved, so the folder does not matter yet.
        if (typed.trimmed().isEmpty()) {
            start();
            return;
        }
        startWhenFolderThere(window, window.folderBox()->text(), start);
    });
    QObject::connect(window.counterLabel(), &CounterLabel::failureLinePressed, &window,
                     [&window] { retryFailed(window); });
    return view;
}

bool canRetryFailed(const MainWindow& window) {
    const auto view = std::dynamic_pointer_cast<WindowJobView>(window.jobView());
    return view != nullptr && window.downloadButton()->isEnabled() &&
           !view->lastFailedLinks().empty();
}

void retryFailed(MainWindow& window) {
    if (!canRetryFailed(window)) {
        return;
    }
    // The button goes busy with the job's first event; until then a second press must not
    // start the same links twice.
    window.downloadButton()->setEnabled(false);
    const auto view = std::dynamic_pointer_cast<WindowJobView>(window.jobView());
    if (std::function<void()> again = view->lastRetry()) {
        engine::startWorker([view, again = std::move(again)] { view->runRetryable(again); });
        return;
    }
    engine::startWorker(
        [view, links = view->lastFailedLinks()] { engine::retryJob(*view, links); });
}

} // namespace shibei::ui
