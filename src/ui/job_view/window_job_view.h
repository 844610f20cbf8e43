#pragma once

// The window's JobView. Jobs report from their worker threads without waiting: each event is
// queued, and the window's thread shows what has queued up at most every BatchInterval, one edit
// of each list per batch. The inputs that jobs read live (address, folder, format, harvest, the
// window's number of transfers) come from copies that the window keeps in step, so a read never
// waits for the window either.
//
// Ownership: the window holds one shared_ptr, each running job another; the view outlives the
// window for as long as a job holds it. Once the window is gone, events are dropped and reads
// give empty values.

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/job_view.h"

namespace shibei::ui {

class MainWindow;

class WindowJobView final : public engine::JobView {
public:
    static constexpr std::chrono::milliseconds BatchInterval{50};
    // A worker that gets this far ahead of the window waits for the next batch: the queue has a
    // limit like every growing buffer.
    static constexpr std::size_t MaxQueuedEvents = 20000;

    // Call on the window's thread once its boxes exist.
    explicit WindowJobView(MainWindow& window);
    ~WindowJobView() override;

    // Called first thing in the window's destructor, on its thread: from then on every event is
    // dropped, also those already queued.
    void forgetWindow();

    // Shows every queued event now. Thread: the window's. For tests and the window's own close.
    void flushNow();

    // The links that the last job to end failed, in the order of listing. Thread: the window's.
    std::vector<text::Text> lastFailedLinks() const;

    // Runs job here, on its worker thread. The first job it starts through this view is
    // retried by running job again, rather than by its failed links' names: a browser save
    // keeps its cookies, its folders and its record that way (what it saved is already there).
    void runRetryable(const std::function<void()>& job);
    // The last job to end's own way to be retried, or empty: by its links. Thread: the window's.
    std::function<void()> lastRetry() const;

    WindowJobView(const WindowJobView&) = delete;
    WindowJobView& operator=(const WindowJobView&) = delete;

    text::Text addressText() override;
    text::Text folderText() override;
    text::Text formatText() override;
    bool harvestChecked() override;
    std::int32_t progressPosition() override;
    int transfers() override;

    void jobStarted(engine::JobId job, engine::JobKind kind) override;
    void progressMoved(engine::JobId job, std::int32_t position) override;
    void linkListed(const engine::ListedLink& link) override;
    void linkEnded(const engine::ListedLink& link, const engine::Outcome& outcome,
                   const engine::JobCounts& counts) override;
    void stylesheetListed(engine::JobId job, const text::Text& address) override;
    void pageTextFailed(engine::JobId job, engine::PageText which, const text::Text& address,
                        const engine::Outcome& outcome) override;
    void jobFinished(engine::JobId job, engine::JobKind kind,
                     const engine::JobCounts& counts) override;

    struct Queue;

private:
    // Queues an event for the window's thread and makes sure a batch is coming. A worker waits
    // only when MaxQueuedEvents are queued already.
    template <typename Event> void post(Event event);

    std::shared_ptr<Queue> m_queue;
    // The bar's stored position as the last progress event left it, for the stylesheet stage's
    // read; written by workers at the moment they report.
    std::atomic<std::int32_t> m_position{0};
};

// Gives the window its WindowJobView and wires what the view serves: the download button starts
// a job through it (once a missing save folder has been made), a press on the counter's failure
// line tries the failed links again, and the window's destructor silences it. Call once, on the
// window's thread, after the window's boxes hold their start values.
std::shared_ptr<WindowJobView> attachJobView(MainWindow& window);

// Whether retryFailed would start a job: the button is idle and the last job failed some links.
bool canRetryFailed(const MainWindow& window);
// Starts a job that tries the links the last job failed once more (the pop-up menu's 重试失败
// and a press on the counter's failure line). Nothing happens while a page job runs or when
// the last job failed none.
void retryFailed(MainWindow& window);

} // namespace shibei::ui
