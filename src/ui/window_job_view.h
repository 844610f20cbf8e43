#pragma once

// The window's JobView. Jobs call it from their worker threads; each call is carried out on the
// window's thread while the worker waits, or directly when the caller is that thread already.
// Once the window is gone, writes do nothing and reads give empty values.
//
// Ownership: the window holds one shared_ptr, each running job another; the view outlives the
// window for as long as a job holds it.

#include <functional>
#include <memory>

#include "engine/job_view.h"

class QObject;

namespace shibei::ui {

class MainWindow;

class WindowJobView final : public engine::JobView {
public:
    // Call on the window's thread.
    explicit WindowJobView(MainWindow& window);
    ~WindowJobView() override;

    // The window calls this first thing in its destructor, on its thread: from then on every
    // call is skipped, also one already waiting in the window's event queue.
    void forgetWindow() { m_window = nullptr; }

    WindowJobView(const WindowJobView&) = delete;
    WindowJobView& operator=(const WindowJobView&) = delete;

    text::Text addressText() override;
    text::Text folderText() override;
    text::Text formatText() override;
    bool harvestChecked() override;
    std::int32_t progressPosition() override;
    void setProgressPosition(std::int32_t value) override;
    void setButtonCaption(const text::Text& caption) override;
    void setButtonDisabled(bool disabled) override;
    void setCounterText(const text::Text& text) override;
    void appendImageList(const text::Text& text) override;
    void appendStylesheetList(const text::Text& text) override;

private:
    // Runs action with the window on the window's thread and returns when it has run; skips it
    // when the window is gone.
    void onWindowThread(const std::function<void(MainWindow&)>& action);

    // Read and cleared only on the window's thread.
    MainWindow* m_window;
    // Lives on the window's thread and receives the carried-over calls. Unlike the window it
    // stays until this view goes, so a worker never posts to a destroyed object.
    QObject* m_relay;
};

} // namespace shibei::ui
