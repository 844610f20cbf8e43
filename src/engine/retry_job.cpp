/*
 * Saves the given links again, in order, through one LinkSaver and reports the job to the view as
 * a page job.
 */
#include "engine/retry_job.h"

#include "engine/link_saver.h"

namespace shibei::engine {

void retryJob(JobView& view, const std::vector<text::Text>& links) {
    LinkSaver saver(view, JobKind::Page);
    view.jobStarted(saver.job(), JobKind::Page);
    view.progressMoved(saver.job(), 1);
    std::int32_t done = 0;
    const auto total = static_cast<std::int32_t>(links.size());
    for (const text::Text& link : links) {
        if (!link.empty()) {
            saver.saveLink(link);
        }
        // Empty links count too, so 4 links move the bar to 1 + 2 * 99 / 4 = 50 at the second; an
        // empty list never enters the loop.
        ++done;
        view.progressMoved(saver.job(), 1 + done * 99 / total);
    }
    const JobCounts counts = saver.finish();
    view.progressMoved(saver.job(), 100);
    view.jobFinished(saver.job(), JobKind::Page, counts);
}

} // namespace shibei::engine
