#pragma once

// Saving images: the step that lists and saves one link of a page job, and the single-image job.

#include <cstdint>

#include "engine/job_view.h"
#include "text/text.h"

namespace shibei::engine {

// The saving state of one page job: how many links the existence test found absent.
struct SaveState {
    std::int32_t count = 0;
};

// "新下载：" + count + "个文件".
text::Text counterText(std::int32_t count);

// Lists link in the image list, then, when no file or folder of its name is in the folder yet,
// counts it, shows the count, fetches it and writes it. The link must not be empty.
// Thread: a page job's worker thread.
void saveLink(JobView& view, const text::Text& link, SaveState& state);

// The job for an address that is itself an image. Thread: its own worker thread.
void singleImageJob(JobView& view);

} // namespace shibei::engine
