#pragma once

// The command line's JobView: inputs come from the options, the image list goes to stdout and
// everything else to stderr. Jobs run one after another on the main thread, so no call crosses a
// thread; the mutex only keeps the view sound if a job ever calls from a helper thread.

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "engine/job_view.h"

namespace shibei::cli {

class ConsoleView : public engine::JobView {
public:
    ConsoleView(text::Text folder, text::Text format, bool harvest, bool quiet);

    // The address that the next job reads.
    void setAddress(const text::Text& address);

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

    int linksListed() const { return m_linksListed; }
    int linksAbsent() const { return m_linksAbsent; }
    int stylesheetsRead() const { return m_stylesheetsRead; }
    // Ends a progress line on the terminal, if one is showing.
    void finishProgress();

private:
    void drawProgress();

    std::mutex m_mutex;
    text::Text m_address;
    const text::Text m_folder;
    const text::Text m_format;
    const bool m_harvest;
    const bool m_quiet;
    const bool m_progressOnTerminal;
    bool m_progressShowing = false;
    std::int32_t m_position = 0;
    int m_linksListed = 0;
    int m_linksAbsent = 0;
    int m_stylesheetsRead = 0;
};

// Text as UTF-8 for the terminal; bytes that are not GB18030 are passed through as they are.
std::string toTerminal(const text::Text& text);

} // namespace shibei::cli
