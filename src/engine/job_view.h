#pragma once

// JobView: the only way a job reaches a front end. The engine knows no widget: it reads its live
// inputs here and reports what happens as events; the front end words and shows them.
//
// Threads: every method is called by a job on its worker thread (and addressText also by the
// download click on the window's thread). Several jobs may call one view at once. Events never
// wait for the front end to show them: the window queues them and shows them in batches, in the
// order that they were made. Reads give the input as it stands at that moment.
//
// Ownership: the front end owns the view and keeps it alive (through shared_ptr) for as long as
// any job holds it. A view whose window is gone drops events and reads empty values.

#include <cstdint>

#include "engine/outcome.h"
#include "text/text.h"

namespace shibei::engine {

// Names one job among those that report through a view; unique within the process.
using JobId = std::uint64_t;
JobId nextJobId();

// One image link as a job lists it: the index counts the job's listings from 0, so an outcome
// that arrives later still names its line.
struct ListedLink {
    JobId job = 0;
    JobKind kind = JobKind::Page;
    std::int32_t index = 0;
    text::Text link;
};

// The texts a page job reads besides images.
enum class PageText { ItemPage, Script, Description, Stylesheet };

class JobView {
public:
    virtual ~JobView() = default;

    // Live inputs.
    // Address box: its current text.
    virtual text::Text addressText() = 0;
    // Folder box: its current text.
    virtual text::Text folderText() = 0;
    // Format box: the selected format (".jpg", ".gif" or ".png").
    virtual text::Text formatText() = 0;
    // Harvest check box: true when checked.
    virtual bool harvestChecked() = 0;
    // The position that the last progressMoved of any job left (0 before any), clamped into
    // 0..32767 and not into the bar's range.
    virtual std::int32_t progressPosition() = 0;
    // How many requests one image may cost: 1 means no retry.
    virtual int triesPerImage() { return 3; }
    // How many images a page job may fetch at once (1..16): 1 fetches one after another.
    virtual int transfers() { return 1; }
    // Whether the front end wants the job to end early (批量下载's 停止, a quit): a job that reads
    // true begins no further picture and ends as usual; the pictures under way end whole or leave
    // nothing, as ever.
    virtual bool stopAsked() { return false; }

    // Events.
    virtual void jobStarted(JobId job, JobKind kind) = 0;
    // The stage a job has reached, 0..32767 (the window's bar shows it clamped into 0..100).
    virtual void progressMoved(JobId job, std::int32_t position) = 0;
    // An image link enters the list, before its file is looked for. Every listed link ends in
    // exactly one linkEnded.
    virtual void linkListed(const ListedLink& link) = 0;
    // counts: the job's tally with this outcome included. With several transfers, outcomes come
    // from the transfers' threads and need not follow the order of listing.
    virtual void linkEnded(const ListedLink& link, const Outcome& outcome,
                           const JobCounts& counts) = 0;
    virtual void stylesheetListed(JobId job, const text::Text& address) = 0;
    // A text that did not arrive whole with a 2xx status: no answer at all (refused, unknown
    // host, timed out, an address that cannot be sent), an answer cut off, or one whose status
    // was not 2xx (outcome HttpStatus). What came of it has been harvested all the same; the job
    // goes on. The item page, fetched twice, is reported once. jobFinished's failedTexts
    // counts these calls.
    virtual void pageTextFailed(JobId job, PageText which, const text::Text& address,
                                const Outcome& outcome) = 0;
    // The job's last event.
    virtual void jobFinished(JobId job, JobKind kind, const JobCounts& counts) = 0;
};

} // namespace shibei::engine
