#include "engine/long_picture.h"

#include <cstdint>

#include "engine/files.h"

namespace shibei::engine {

namespace {

// The most parts of an earlier run's long picture that are looked for.
constexpr std::int32_t MaxEarlierParts = 1000;

} // namespace

std::vector<text::Text> standingLongPicture(const text::Text& folder) {
    const text::Text base = folderWithSeparator(folder) + "\xB3\xA4\xCD\xBC"; // 长图
    const text::Text jpg = ".jpg";
    if (fileExists(base + jpg)) {
        return {base + jpg};
    }
    std::vector<text::Text> parts;
    for (std::int32_t part = 1; part <= MaxEarlierParts; ++part) {
        text::Text name = base + "-" + text::numberToText(part) + jpg;
        if (!fileExists(name)) {
            break;
        }
        parts.push_back(std::move(name));
    }
    return parts;
}

} // namespace shibei::engine
