#include "engine/single_image_job.h"

#include <string_view>

#include "engine/link_saver.h"

namespace shibei::engine {

namespace {

// "_.webp": the suffix that turns an image address into its compressed variant.
constexpr std::string_view WebpSuffix = "_.webp";

} // namespace

void singleImageJob(JobView& view) {
    const JobId job = nextJobId();
    view.jobStarted(job, JobKind::SingleImage);
    view.progressMoved(job, 50);
    const text::Text address = text::replaceText(view.addressText(), WebpSuffix);
    // An address that was nothing but "_.webp" leaves no file name: it fails as a refused name.
    LinkSaver saver(view, JobKind::SingleImage, job);
    saver.saveLink(address);
    const JobCounts counts = saver.finish();
    view.progressMoved(job, 100);
    view.jobFinished(job, JobKind::SingleImage, counts);
}

} // namespace shibei::engine
