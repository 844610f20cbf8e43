#pragma once

// Saving images: the step that lists and saves one link of a page job, and the single-image job.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/job_view.h"
#include "engine/outcome.h"
#include "text/text.h"

namespace shibei::engine {

class TransferPool;
struct PendingSave;

// The saving state of one page job, made when it begins and kept through all its stages.
struct SaveState {
    JobId job = 0;
    std::int32_t listed = 0; // links listed so far: the next listing's index; the walk's only
    text::Text swept;        // the folder last swept of stale temporaries; the walk's only
    // With a pool, transfers end on its threads: the counts and the paths still being fetched are
    // shared with them under the mutex. Without one, everything happens on the job's thread.
    TransferPool* pool = nullptr;
    std::mutex mutex;
    JobCounts counts;
    std::map<text::Text, std::shared_ptr<PendingSave>> pending; // by path
};

// Lists link, then ends it in one outcome: already there when a file, folder or link of its name
// is in the folder; otherwise fetched and, when the answer is an image, written. Reports the
// outcome. The link must not be empty. Thread: a page job's worker thread.
//
// With a pool the fetch and the write run there and the outcome is reported from there; the
// existence test is still made in the walk's order, and a link whose path an earlier link of the
// job is still fetching waits for that one and is then tested, so every outcome is what the
// sequential job would have reported.
void saveLink(JobView& view, const text::Text& link, SaveState& state);

// The outcome of one listed link: the part of saveLink after the listing. Reads the folder anew,
// and sweeps it when it is not the folder `swept` names (which it then names).
Outcome saveListedLink(JobView& view, const text::Text& link, text::Text& swept);

// The job for an address that is itself an image. Thread: its own worker thread.
void singleImageJob(JobView& view);

} // namespace shibei::engine
