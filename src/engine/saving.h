#pragma once

// Saving images: the step that lists and saves one link of a page job, and the single-image job.

#include <cstdint>

#include "engine/job_view.h"
#include "engine/outcome.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::engine {

// The saving state of one page job, made when it begins and kept through all its stages.
struct SaveState {
    JobId job = 0;
    std::int32_t listed = 0; // links listed so far: the next listing's index
    JobCounts counts;
};

// Lists link, then ends it in one outcome: already there when a file, folder or link of its name
// is in the folder; otherwise fetched and, when the answer is an image, written. Reports the
// outcome. The link must not be empty. Thread: a page job's worker thread.
// With extras, the image is fetched as the browser that showed its page would fetch it.
void saveLink(JobView& view, const text::Text& link, SaveState& state,
              const net::FetchExtras* extras = nullptr);

// The outcome of one listed link: the part of saveLink after the listing. Reads the folder anew.
Outcome saveListedLink(JobView& view, const text::Text& link,
                       const net::FetchExtras* extras = nullptr);

// The job for an address that is itself an image. Thread: its own worker thread.
void singleImageJob(JobView& view);

} // namespace shibei::engine
