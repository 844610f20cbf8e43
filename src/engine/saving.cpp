#include "engine/saving.h"

#include "engine/captions.h"
#include "engine/files.h"
#include "net/fetch.h"

namespace shibei::engine {

namespace {

// "_.webp": the suffix that turns an image address into its compressed variant.
constexpr std::string_view WebpSuffix = "_.webp";

// Fetches link and writes it to path, but only when the response arrived whole: a failed or
// cut-off fetch leaves no file, so the next run tries the image again instead of skipping a
// broken file for good. A whole empty response still makes a zero-length file.
void fetchInto(const text::Text& link, const text::Text& path) {
    const net::FetchResult result = net::fetch(link);
    if (result.whole) {
        // A failed write leaves nothing under the name; nobody is told (the job goes on).
        (void)writeWholeFile(path, result.body);
    }
}

} // namespace

text::Text counterText(std::int32_t count) {
    return text::concatText({CounterPrefix, text::numberToText(count), CounterSuffix});
}

void saveLink(JobView& view, const text::Text& link, SaveState& state) {
    view.appendImageList(text::concatText({link, "\r\n"}));
    const auto name = fileNameOf(link);
    if (!name) {
        return;
    }
    const text::Text path = text::concatText({folderWithSeparator(view.folderText()), *name});
    if (fileExists(path)) {
        return;
    }
    // Counted before the fetch: the label shows links found absent, not files written.
    ++state.count;
    view.setCounterText(counterText(state.count));
    fetchInto(link, path);
}

void singleImageJob(JobView& view) {
    view.setButtonCaption(text::Text(BusyCaption));
    view.setProgressPosition(50);
    const text::Text address = text::replaceText(view.addressText(), WebpSuffix);
    view.appendImageList(address);
    // An address that was nothing but "_.webp" leaves no file name: nothing to save.
    if (const auto name = fileNameOf(address)) {
        const text::Text path = text::concatText({folderWithSeparator(view.folderText()), *name});
        if (!fileExists(path)) {
            view.setCounterText(counterText(1));
            fetchInto(address, path);
        }
    }
    view.setProgressPosition(100);
    view.setButtonCaption(text::Text(IdleCaption));
}

} // namespace shibei::engine
