#pragma once

// The job for an address that is itself an image: its one link, saved as a page job saves its
// links, under the address's file name.

#include "engine/job_view.h"

namespace shibei::engine {

// Thread: its own worker thread.
void singleImageJob(JobView& view);

} // namespace shibei::engine
