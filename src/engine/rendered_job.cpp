#include "engine/rendered_job.h"

#include "engine/saving.h"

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
    SaveState state;
    state.job = nextJobId();
    view.jobStarted(state.job, JobKind::Page);
    view.progressMoved(state.job, 0);
    const auto total = static_cast<std::int32_t>(addresses.size());
    for (const text::Text& address : addresses) {
        if (!address.empty()) {
            saveLink(view, address, state, &extras);
        }
        view.progressMoved(state.job, total > 0 ? state.listed * 100 / total : 100);
    }
    view.progressMoved(state.job, 100);
    view.jobFinished(state.job, JobKind::Page, state.counts);
}

} // namespace shibei::engine
