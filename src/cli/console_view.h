#pragma once

// The command line's JobView: inputs come from the options, the image list goes to stdout, and
// stylesheets, failures and progress to stderr. Jobs run one after another on the main thread;
// the mutex keeps the view sound should a job ever report from a helper thread.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/job_view.h"

namespace shibei::cli {

class ConsoleView : public engine::JobView {
public:
    ConsoleView(text::Text folder, text::Text format, bool harvest, bool quiet, int tries,
                int transfers);

    // The address that the next job reads.
    void setAddress(const text::Text& address);

    text::Text addressText() override;
    text::Text folderText() override;
    text::Text formatText() override;
    bool harvestChecked() override;
    std::int32_t progressPosition() override;
    int triesPerImage() override { return m_tries; }
    int transfers() override { return m_transfers; }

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

    // An address given on the command line that brought nothing to save: its failed line.
    void addressFailed(const text::Text& address, const std::string& reason);
    // "not tried: ADDRESS: REASON": an item that the run left for a later one (its site pushed
    // back); the exit status is 1, as for a failed address.
    void addressNotTried(const text::Text& address, const std::string& reason);
    // A line of its own on stderr, quiet or not.
    void printNotice(const std::string& line);
    // "note: ADDRESS: TEXT" on stderr, unless quiet; the exit status stays as it is.
    void addressNote(const text::Text& address, const std::string& text);
    // "note: ADDRESS went to item ID": the page of ADDRESS ended on another item's page.
    void itemMoved(const text::Text& address, const text::Text& id);

    // The tally of every job so far.
    engine::JobCounts totals() const;
    // True when an address given on the command line brought no answer at all, or a text of its
    // page job did not arrive whole with a 2xx status.
    bool addressUnanswered() const;
    // Where the lines for stderr go: stderr itself, or a copy of it that stays with the terminal
    // while the web engine's own output is kept from fd 2.
    void setErrorStream(std::FILE* stream);
    // Ends a progress line on the terminal, if one is showing.
    void finishProgress();

    // Items of a rendered run, each on a progress line of its own while it is worked on: shown
    // (rendering), collected and waiting for its turn, then saved by a job (its bar), then
    // ended. Any thread.
    void itemRendering(const text::Text& address);
    void itemCollected(const text::Text& address);
    void itemSaving(const text::Text& address);
    void itemEnded(const text::Text& address, bool saved);
    // "already complete: ADDRESS -> FOLDER" (unless quiet): an item left unshown because its
    // folder in the job's folder holds it whole. Any thread.
    void itemAlreadyComplete(const text::Text& address, const text::Text& folder);
    // Items ended so far: saved (every picture saved or already there), failed.
    std::pair<int, int> items() const;
    // Items left unshown, their folders complete (itemAlreadyComplete).
    int itemsAlreadyComplete() const;
    // Items left untried for a later run (addressNotTried).
    int itemsNotTried() const;

private:
    // Writes one line to stream, above the progress bar. Call with the mutex held.
    void printLine(std::FILE* stream, const std::string& line);
    void drawProgress();
    void eraseProgress();

    mutable std::mutex m_mutex;
    std::FILE* m_err = stderr;
    text::Text m_address;
    const text::Text m_folder;
    const text::Text m_format;
    const bool m_harvest;
    const bool m_quiet;
    const int m_tries;
    const int m_transfers;
    const bool m_progressOnTerminal;
    bool m_progressShowing = false;
    int m_progressLines = 0; // lines the progress takes on the terminal, its bar included
    enum class ItemState { Rendering, Collected, Saving };
    struct ItemLine {
        text::Text address;
        ItemState state = ItemState::Rendering;
    };
    std::vector<ItemLine> m_itemLines; // in the order their items began
    bool m_itemsShown = false;         // a rendered run: no job bar of its own
    int m_itemsSaved = 0;
    int m_itemsFailed = 0;
    int m_itemsNotTried = 0;
    int m_itemsComplete = 0;
    std::int32_t m_position = 0;
    engine::JobCounts m_totals;
    bool m_addressUnanswered = false;
    bool m_itemPageFailed = false; // the running job's item page brought no answer
};

// A link or address as one line for the terminal: UTF-8 (bytes that are not GB18030 pass as
// they are), with every byte below 0x20 and 0x7F written as %XX so that no byte can break the
// line or drive the terminal.
std::string printable(const text::Text& text);

} // namespace shibei::cli
