/*
 * Presents engine job events on a console. Listed links go to stdout one per line, failures and
 * notes go to an error stream, and counts build up for the caller to read after the run. Every
 * public method takes m_mutex, so events may come from several threads; printLine, eraseProgress
 * and drawProgress expect the lock to be held already. On a terminal, a progress area sits below
 * the printed lines: printLine erases it, writes its line and draws it again, as either one job
 * bar or one line per rendered item. Addresses and links pass through printable, so none of their
 * bytes reaches the terminal as a control.
 */
#include "cli/console_view.h"

#include <algorithm>
#include <optional>

#include "cli/options.h"
#include "engine/item_id.h"
#include "platform/platform.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::cli {

// Text that decodes as GB18030 is shown as UTF-8, and anything else goes through escapeNonUtf8. C0
// controls and DEL then become %XX; for example, 0x1B becomes "%1B".
std::string printable(const text::Text& text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Bytes that are no GB18030 are shown the way a saved file's name shows them.
    const std::optional<std::string> decoded = text::gb18030ToUtf8(text);
    const std::string terminal = decoded ? *decoded : text::escapeNonUtf8(text);
    std::string line;
    line.reserve(terminal.size());
    // Writes the high nibble and then the low one, so 0x9B becomes "%9B".
    const auto escape = [&](unsigned char byte) {
        line += '%';
        line += Hex[byte >> 4];
        line += Hex[byte & 0x0f];
    };
    for (std::size_t i = 0; i < terminal.size(); ++i) {
        const auto byte = static_cast<unsigned char>(terminal[i]);
        // At the last byte, next is 0, so a trailing 0xC2 is copied unchanged.
        const auto next = i + 1 < terminal.size() ? static_cast<unsigned char>(terminal[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7f) {
            escape(byte);
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // U+0080..U+009F: a terminal may take them as controls too (0x9B opens a sequence).
            escape(byte);
            escape(next);
            // Skips the second byte, which has already been written as an escape.
            ++i;
        } else {
            line += terminal[i];
        }
    }
    return line;
}

// Whether progress is drawn is decided once here: never when quiet, and only when stderr is a
// terminal.
ConsoleView::ConsoleView(text::Text folder, text::Text format, bool harvest, bool quiet, int tries,
                         int transfers)
    : m_folder(std::move(folder)), m_format(std::move(format)), m_harvest(harvest), m_quiet(quiet),
      m_tries(tries), m_transfers(transfers),
      m_progressOnTerminal(!quiet && platform::isTerminal(stderr)) {}

void ConsoleView::setAddress(const text::Text& address) {
    std::lock_guard lock(m_mutex);
    m_address = address;
    // A new address starts its progress again from 0.
    m_position = 0;
}

text::Text ConsoleView::addressText() {
    std::lock_guard lock(m_mutex);
    return m_address;
}

// Folder, format and harvest are set only in the constructor, so these reads take no lock.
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

void ConsoleView::jobStarted(engine::JobId, engine::JobKind) {
    std::lock_guard lock(m_mutex);
    // Cleared per job, so jobFinished judges only this job's item page.
    m_itemPageFailed = false;
}

void ConsoleView::progressMoved(engine::JobId, std::int32_t position) {
    std::lock_guard lock(m_mutex);
    // Kept within 0..32767; bar then caps what it shows at 100.
    m_position = std::clamp<std::int32_t>(position, 0, 32767);
    drawProgress();
}

void ConsoleView::linkListed(const engine::ListedLink& link) {
    std::lock_guard lock(m_mutex);
    // Links go to stdout and are flushed at once, so a reader on a pipe sees each link as soon as
    // it is listed.
    printLine(stdout, printable(link.link));
    std::fflush(stdout);
}

void ConsoleView::linkEnded(const engine::ListedLink& link, const engine::Outcome& outcome,
                            const engine::JobCounts&) {
    std::lock_guard lock(m_mutex);
    // Every outcome is counted, but only failures are printed, and they are printed even when
    // quiet.
    m_totals.add(outcome);
    if (outcome.kind == engine::OutcomeKind::Failed) {
        printLine(m_err, "failed: " + printable(link.link) + ": " + engine::failureText(outcome));
    }
}

void ConsoleView::stylesheetListed(engine::JobId, const text::Text& address) {
    std::lock_guard lock(m_mutex);
    ++m_totals.stylesheets;
    if (!m_quiet) {
        printLine(m_err, "stylesheet: " + printable(address));
    }
}

namespace {

const char* pageTextName(engine::PageText which) {
    switch (which) {
    case engine::PageText::ItemPage:
        return "item page";
    case engine::PageText::Script:
        return "configuration script";
    case engine::PageText::Description:
        return "description page";
    case engine::PageText::Stylesheet:
        break;
    }
    return "stylesheet";
}

} // namespace

void ConsoleView::pageTextFailed(engine::JobId, engine::PageText which, const text::Text& address,
                                 const engine::Outcome& outcome) {
    std::lock_guard lock(m_mutex);
    m_addressUnanswered = true;
    if (which == engine::PageText::ItemPage) {
        // Marks the item page as failed so that jobFinished does not also report "no image found"
        // for a page that never answered.
        m_itemPageFailed = true;
    }
    printLine(m_err, "failed: " + printable(address) + ": " + engine::failureText(outcome) + " (" +
                         pageTextName(which) + ")");
}

void ConsoleView::jobFinished(engine::JobId, engine::JobKind kind,
                              const engine::JobCounts& counts) {
    std::lock_guard lock(m_mutex);
    // An answered page with no image link at all: today's item pages answer a client that runs
    // no script so. The window offers its browser here; the command line names --render.
    if (kind != engine::JobKind::Page || m_itemPageFailed || m_quiet ||
        counts.saved + counts.alreadyThere + counts.failed > 0) {
        return;
    }
    std::string note = "note: " + printable(m_address) + ": no image found";
    // The --render hint is added only when renderBuiltIn() is true.
    if (renderBuiltIn()) {
        note += " (a page that shows its images only to a browser needs --render)";
    }
    printLine(m_err, note);
}

void ConsoleView::addressFailed(const text::Text& address, const std::string& reason) {
    std::lock_guard lock(m_mutex);
    m_addressUnanswered = true;
    printLine(m_err, "failed: " + printable(address) + ": " + reason);
}

void ConsoleView::addressNotTried(const text::Text& address, const std::string& reason) {
    std::lock_guard lock(m_mutex);
    m_addressUnanswered = true;
    ++m_itemsNotTried;
    printLine(m_err, "not tried: " + printable(address) + ": " + reason);
}

void ConsoleView::printNotice(const std::string& line) {
    std::lock_guard lock(m_mutex);
    printLine(m_err, line);
}

void ConsoleView::addressNote(const text::Text& address, const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (!m_quiet) {
        printLine(m_err, "note: " + printable(address) + ": " + text);
    }
}

void ConsoleView::itemMoved(const text::Text& address, const text::Text& id) {
    std::lock_guard lock(m_mutex);
    if (!m_quiet) {
        printLine(m_err, "note: " + printable(address) + " went to item " + printable(id));
    }
}

engine::JobCounts ConsoleView::totals() const {
    std::lock_guard lock(m_mutex);
    return m_totals;
}

bool ConsoleView::addressUnanswered() const {
    std::lock_guard lock(m_mutex);
    return m_addressUnanswered;
}

void ConsoleView::setErrorStream(std::FILE* stream) {
    std::lock_guard lock(m_mutex);
    // Flushes the old stream first, so lines already written to it come out before anything on the
    // new one.
    std::fflush(m_err);
    m_err = stream;
}

void ConsoleView::finishProgress() {
    std::lock_guard lock(m_mutex);
    // Clears the progress area so that the run's output does not end on a bar.
    eraseProgress();
}

void ConsoleView::itemRendering(const text::Text& address) {
    std::lock_guard lock(m_mutex);
    eraseProgress();
    // Each call appends a line, while itemCollected, itemSaving and itemEnded act on the first
    // line with a matching address.
    m_itemLines.push_back({address, ItemState::Rendering});
    m_itemsShown = true;
    drawProgress();
}

void ConsoleView::itemCollected(const text::Text& address) {
    std::lock_guard lock(m_mutex);
    eraseProgress();
    const auto line = std::find_if(m_itemLines.begin(), m_itemLines.end(),
                                   [&](const ItemLine& item) { return item.address == address; });
    if (line != m_itemLines.end()) {
        line->state = ItemState::Collected;
    }
    drawProgress();
}

void ConsoleView::itemSaving(const text::Text& address) {
    std::lock_guard lock(m_mutex);
    eraseProgress();
    const auto line = std::find_if(m_itemLines.begin(), m_itemLines.end(),
                                   [&](const ItemLine& item) { return item.address == address; });
    if (line != m_itemLines.end()) {
        line->state = ItemState::Saving;
    } else {
        m_itemLines.push_back({address, ItemState::Saving});
        m_itemsShown = true;
    }
    // The saving bar starts from 0. An item that was never shown as rendering gets its line here.
    m_position = 0;
    drawProgress();
}

void ConsoleView::itemEnded(const text::Text& address, bool saved) {
    std::lock_guard lock(m_mutex);
    eraseProgress();
    const auto line = std::find_if(m_itemLines.begin(), m_itemLines.end(),
                                   [&](const ItemLine& item) { return item.address == address; });
    if (line != m_itemLines.end()) {
        // m_itemsShown stays true, so once the last line is gone, drawProgress draws nothing.
        m_itemLines.erase(line);
    }
    ++(saved ? m_itemsSaved : m_itemsFailed);
    drawProgress();
}

void ConsoleView::itemAlreadyComplete(const text::Text& address, const text::Text& folder) {
    std::lock_guard lock(m_mutex);
    ++m_itemsComplete;
    if (!m_quiet) {
        printLine(m_err, "already complete: " + printable(address) + " -> " + printable(folder));
    }
}

int ConsoleView::itemsAlreadyComplete() const {
    std::lock_guard lock(m_mutex);
    return m_itemsComplete;
}

int ConsoleView::itemsNotTried() const {
    std::lock_guard lock(m_mutex);
    return m_itemsNotTried;
}

std::pair<int, int> ConsoleView::items() const {
    std::lock_guard lock(m_mutex);
    return {m_itemsSaved, m_itemsFailed};
}

// The progress area is erased before the line and drawn again after it, so it always stays below
// the last printed line.
void ConsoleView::printLine(std::FILE* stream, const std::string& line) {
    eraseProgress();
    platform::writeText(stream, line + "\n");
    drawProgress();
}

namespace {

// The bytes of a UTF-8 character that starts with byte, and the terminal cells it takes (a
// character past U+07FF counted as two, as CJK takes).
std::size_t characterLength(unsigned char byte) {
    // Works from the lead byte: for example, 0xC3 gives 2 bytes (1 cell) and 0xE4 gives 3 bytes (2
    // cells).
    return byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
}

int cellsOf(const std::string& line) {
    int cells = 0;
    // A character cut short at the end can carry at past the size, which still ends the loop.
    for (std::size_t at = 0; at < line.size(); at += characterLength(line[at])) {
        cells += characterLength(line[at]) >= 3 ? 2 : 1;
    }
    return cells;
}

// line cut to at most columns terminal cells, so that it never wraps and the lines above can be
// found again to be erased.
std::string fitted(const std::string& line, int columns) {
    // Stops before the first character that would not fit. For example, "a中b" in 3 cells keeps
    // "a中" (1 + 2 cells). The min guards against at overshooting on a cut-short last character.
    int used = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t length = characterLength(line[at]);
        const int cells = length >= 3 ? 2 : 1;
        if (used + cells > columns) {
            break;
        }
        used += cells;
        at += length;
    }
    return line.substr(0, std::min(at, line.size()));
}

// An item's progress line: state, then its address cut in the middle where the line is too
// long, so that the host stays on the left (without its scheme) and the part that names the
// item (its id and what follows it, or the address's end) on the right.
std::string progressLine(const std::string& state, const std::string& whole, int columns) {
    constexpr std::string_view Cut = "...";
    const int room = columns - cellsOf(state);
    // A line that fits is left whole. When room is under 6 cells, no cut in the middle is tried
    // and the line is simply cut at its end.
    if (cellsOf(whole) <= room || room < 2 * static_cast<int>(Cut.size())) {
        return fitted(state + whole, columns);
    }
    const std::size_t schemeEnd = whole.find("://");
    const std::string address =
        schemeEnd == std::string::npos ? whole : whole.substr(schemeEnd + 3);
    // The kept end starts at the id's parameter or path part; without an id, the last part.
    const std::string id = engine::itemIdOf(whole);
    const std::size_t path = address.find('/');
    // The id is searched for only after the host's first "/", so digits in the host are never
    // taken for it.
    std::size_t end =
        id.empty() || path == std::string::npos ? std::string::npos : address.find(id, path);
    if (end == std::string::npos) {
        // Without an id, the search below starts from the last byte, which makes the tail the
        // address's last part.
        end = address.size() > 1 ? address.size() - 1 : 0;
    }
    // Backs up to the separator at or before the id. If that separator is "=", it backs up again
    // to the "?" or "&" that opens the parameter, so the tail keeps the parameter's name, its "="
    // and the id.
    end = address.find_last_of("/?&=", end);
    if (end != std::string::npos && address[end] == '=') {
        end = address.find_last_of("/?&", end);
    }
    std::string tail = address.substr(end == std::string::npos ? 0 : end);
    // A tail that cannot stand whole beside a bit of the host is cut at its own end.
    const int headRoom = std::max(room / 3, 8);
    if (cellsOf(tail) > room - headRoom - static_cast<int>(Cut.size())) {
        tail = fitted(tail, room - headRoom - static_cast<int>(Cut.size()));
    }
    const std::string head = fitted(address, room - cellsOf(tail) - static_cast<int>(Cut.size()));
    return state + head + std::string(Cut) + tail;
}

std::string bar(std::int32_t position) {
    constexpr int Width = 30;
    const int shown = std::min<std::int32_t>(position, 100);
    // This is 30 cells wide. For example, 45 fills 45 × 30 / 100 = 13 cells and shows " 45%".
    // "%3d%%" is always 4 characters for 0..100, so a bar is always 37 characters.
    const int filled = shown * Width / 100;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d%%", shown);
    return "[" + std::string(filled, '#') + std::string(Width - filled, ' ') + "] " + percent;
}

} // namespace

void ConsoleView::eraseProgress() {
    if (!m_progressShowing) {
        return;
    }
    // Clears the line the cursor is on, then moves up and clears each earlier line, ending at the
    // start of the first one. This works only because no progress line ever wraps.
    platform::writeText(m_err, "\r\033[K");
    for (int line = 1; line < m_progressLines; ++line) {
        platform::writeText(m_err, "\033[A\033[K");
    }
    m_progressShowing = false;
    m_progressLines = 0;
}

void ConsoleView::drawProgress() {
    if (!m_progressOnTerminal) {
        return;
    }
    // Drawn afresh from the first line: the cursor stands at the end of the last one.
    eraseProgress();
    if (m_itemLines.empty()) {
        // Between and after the items of a rendered run there is nothing under way.
        if (m_itemsShown) {
            return;
        }
        // There is no newline after the bar: the cursor stays at its end, where eraseProgress
        // expects it.
        platform::writeText(m_err, "\r" + bar(m_position));
        m_progressLines = 1;
    } else {
        // One line an item: the one being saved has the job's bar.
        const int columns = std::max(platform::terminalColumns(m_err) - 1, 20);
        std::string lines;
        for (const ItemLine& item : m_itemLines) {
            std::string state = item.state == ItemState::Saving      ? bar(m_position)
                                : item.state == ItemState::Collected ? "collected"
                                                                     : "rendering";
            // Every state is padded to the bar's width plus one space, so the addresses line up
            // whatever each item's state.
            state.resize(bar(0).size() + 1, ' ');
            lines += (lines.empty() ? "\r" : "\n") +
                     progressLine(state, printable(item.address), columns);
        }
        platform::writeText(m_err, lines);
        // Records how many lines were drawn, so eraseProgress knows how many lines to move up.
        m_progressLines = static_cast<int>(m_itemLines.size());
    }
    std::fflush(m_err);
    m_progressShowing = true;
}

} // namespace shibei::cli
