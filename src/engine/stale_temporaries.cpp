#include "engine/stale_temporaries.h"

#include "engine/native_path.h"
#include "engine/temporary_names.h"
#include "platform/platform.h"

namespace shibei::engine {

void sweepStaleTemporaries(const text::Text& folder) {
    const auto native = nativePathOf(folder);
    if (!native) {
        return;
    }
    platform::removeFilesIn(*native, [](std::string_view name) {
        const auto owner = temporaryOwner(name);
        return owner && platform::processIsGone(*owner);
    });
}

} // namespace shibei::engine
