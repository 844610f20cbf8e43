#pragma once

// Download dispatch: the download button's click picks a job by the end of the address and runs
// it on a worker thread of its own.

#include <functional>
#include <memory>

#include "engine/job_view.h"
#include "text/text.h"

namespace shibei::engine {

// By the last bytes alone: "_.webp", ".jpg", ".gif", ".png" (exact bytes) pick SingleImage;
// everything else, the empty address included, picks Page.
JobKind classifyAddress(const text::Text& address);

// Runs the job of that kind to its end on the calling thread.
void runJob(JobKind kind, JobView& view);

// Starts entry on a new detached thread. Nothing keeps, joins or stops it; a thread that cannot
// be started is not reported (the job's first write never happens).
void startWorker(std::function<void()> entry);

// The click: reads the address through the view, classifies it and starts the job with
// startWorker. Returns at once. The worker shares ownership of the view.
// Thread: the window's thread (the view's reads run directly there).
void onDownloadClicked(const std::shared_ptr<JobView>& view);

} // namespace shibei::engine
