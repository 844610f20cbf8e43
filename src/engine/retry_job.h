#pragma once

// The links that a job failed, tried once more as a job of their own: each saved as a page job
// saves its links, under its file name in the view's folder, and told through the view like any
// page job's links.

#include <vector>

#include "engine/job_view.h"
#include "text/text.h"

namespace shibei::engine {

// Thread: its own worker thread (startWorker). links: in the order they were listed.
void retryJob(JobView& view, const std::vector<text::Text>& links);

} // namespace shibei::engine
