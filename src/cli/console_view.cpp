#include "cli/console_view.h"

#include <algorithm>
#include <string>
#include <unistd.h>

#include "text/gb18030.h"

namespace shibei::cli {

namespace {

// A listed text without its trailing line breaks: one line of output each.
text::Text withoutLineBreaks(text::Text text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string toTerminal(const text::Text& text) {
    return text::gb18030ToUtf8(text).value_or(text);
}

ConsoleView::ConsoleView(text::Text folder, text::Text format, bool harvest, bool quiet)
    : m_folder(std::move(folder)), m_format(std::move(format)), m_harvest(harvest), m_quiet(quiet),
      m_progressOnTerminal(!quiet && ::isatty(STDERR_FILENO) == 1) {}

void ConsoleView::setAddress(const text::Text& address) {
    std::lock_guard lock(m_mutex);
    m_address = address;
    m_position = 0;
}

text::Text ConsoleView::addressText() {
    std::lock_guard lock(m_mutex);
    return m_address;
}

text::Text ConsoleView::folderText() {
    return m_folder;
}
text::Text ConsoleView::formatText() {
    return m_format;
}
bool ConsoleView::harvestChecked() {
    return m_harvest;
}

std::int32_t ConsoleView::progressPosition() {
    std::lock_guard lock(m_mutex);
    return m_position;
}

void ConsoleView::setProgressPosition(std::int32_t value) {
    std::lock_guard lock(m_mutex);
    m_position = std::clamp<std::int32_t>(value, 0, 32767);
    drawProgress();
}

void ConsoleView::setButtonCaption(const text::Text&) {}
void ConsoleView::setButtonDisabled(bool) {}

void ConsoleView::setCounterText(const text::Text& text) {
    std::lock_guard lock(m_mutex);
    // Every non-empty counter text stands for one more link that was not in the folder yet.
    if (!text.empty()) {
        ++m_linksAbsent;
    }
}

void ConsoleView::appendImageList(const text::Text& text) {
    std::lock_guard lock(m_mutex);
    ++m_linksListed;
    if (m_progressShowing) {
        std::fputs("\r\033[K", stderr);
    }
    std::fprintf(stdout, "%s\n", toTerminal(withoutLineBreaks(text)).c_str());
    std::fflush(stdout);
    drawProgress();
}

void ConsoleView::appendStylesheetList(const text::Text& text) {
    std::lock_guard lock(m_mutex);
    ++m_stylesheetsRead;
    if (m_quiet) {
        return;
    }
    if (m_progressShowing) {
        std::fputs("\r\033[K", stderr);
    }
    std::fprintf(stderr, "stylesheet: %s\n", toTerminal(withoutLineBreaks(text)).c_str());
    drawProgress();
}

void ConsoleView::finishProgress() {
    std::lock_guard lock(m_mutex);
    if (m_progressShowing) {
        std::fputs("\r\033[K", stderr);
        m_progressShowing = false;
    }
}

void ConsoleView::drawProgress() {
    if (!m_progressOnTerminal) {
        return;
    }
    constexpr int Width = 30;
    const int shown = std::min<std::int32_t>(m_position, 100);
    const int filled = shown * Width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(Width - filled, ' ').c_str(), shown);
    std::fflush(stderr);
    m_progressShowing = true;
}

} // namespace shibei::cli
