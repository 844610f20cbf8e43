#include "engine/dispatch.h"

#include <array>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/page_job.h"
#include "engine/single_image_job.h"

namespace shibei::engine {

namespace {

// Endings that mark the address of one image, tested in this order on the last bytes.
constexpr std::array<std::string_view, 4> ImageEndings = {"_.webp", ".jpg", ".gif", ".png"};

} // namespace

JobKind classifyAddress(const text::Text& address) {
    for (const auto ending : ImageEndings) {
        if (text::rightText(address, static_cast<int>(ending.size())) == ending) {
            return JobKind::SingleImage;
        }
    }
    return JobKind::Page;
}

void runJob(JobKind kind, JobView& view) {
    if (kind == JobKind::SingleImage) {
        singleImageJob(view);
    } else {
        pageJob(view);
    }
}

void startWorker(std::function<void()> entry) {
    try {
        std::thread(std::move(entry)).detach();
    } catch (const std::system_error&) {
        // No thread: the job never starts, and the window keeps its idle state.
    }
}

void onDownloadClicked(const std::shared_ptr<JobView>& view) {
    const JobKind kind = classifyAddress(view->addressText());
    startWorker([view, kind] { runJob(kind, *view); });
}

} // namespace shibei::engine
