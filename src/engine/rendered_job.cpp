/*
 * Picks which rendered links to save, then saves them in order through one LinkSaver, telling the
 * view of the job's start, its progress and its end.
 */
#include "engine/rendered_job.h"

#include "engine/link_saver.h"

namespace shibei::engine {

std::vector<text::Text> addressesOf(const std::vector<RenderedLink>& links, bool withFurniture) {
    std::vector<text::Text> addresses;
    for (const RenderedLink& link : links) {
        if (withFurniture || (!link.furniture && link.group != ImageGroup::OtherItems)) {
            addresses.push_back(link.address);
        }
    }
    return addresses;
}

void renderedJob(JobView& view, const std::vector<text::Text>& addresses,
                 const net::FetchExtras& extras) {
    LinkSaver saver(view, JobKind::Page);
    view.jobStarted(saver.job(), JobKind::Page);
    view.progressMoved(saver.job(), 0);
    const auto total = static_cast<std::int32_t>(addresses.size());
    for (const text::Text& address : addresses) {
        // An empty address is never handed to the saver, but the bar still moves for it.
        if (!address.empty()) {
            saver.save(address, &extras);
        }
        // With listed() at 3 of 4 addresses the bar stands at 75.
        view.progressMoved(saver.job(), total > 0 ? saver.listed() * 100 / total : 100);
    }
    const JobCounts counts = saver.finish();
    // Set to 100 whatever the loop reached.
    view.progressMoved(saver.job(), 100);
    view.jobFinished(saver.job(), JobKind::Page, counts);
}

} // namespace shibei::engine
