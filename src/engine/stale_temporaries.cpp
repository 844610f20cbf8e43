#include "engine/stale_temporaries.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/native_path.h"
#include "engine/temporary_names.h"
#include "platform/platform.h"

namespace shibei::engine {

namespace {

// A folder of thousands of item folders is read through at most once per process; past these
// bounds a dead run's leftovers wait for a later run's own writes into that folder.
constexpr std::size_t MaxItemFolders = 4096;
constexpr std::size_t MaxRoleFolders = 64;
constexpr std::size_t MaxSweptFolders = 1024;

void sweepNative(const std::string& native) {
    platform::removeFilesIn(native, [](std::string_view name) {
        const auto owner = temporaryOwner(name);
        return owner && platform::processIsGone(*owner);
    });
}

// The folders directly inside folder (native paths), links left out; at most limit of them.
std::vector<std::string> foldersIn(const std::string& folder, std::size_t limit) {
    std::vector<std::string> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(platform::filesystemPath(folder), error);
    for (; !error && entries != std::filesystem::directory_iterator() && found.size() < limit;
         entries.increment(error)) {
        std::error_code statusError;
        if (!entries->is_symlink(statusError) && entries->is_directory(statusError)) {
            const std::u8string name = entries->path().filename().u8string();
            found.push_back(folder + platform::Separator + std::string(name.begin(), name.end()));
        }
    }
    return found;
}

} // namespace

void sweepStaleTemporaries(const text::Text& folder) {
    if (const auto native = nativePathOf(folder)) {
        sweepNative(*native);
    }
}

void sweepStaleTemporariesBelow(const text::Text& folder) {
    auto native = nativePathOf(folder);
    if (!native) {
        return;
    }
    while (native->size() > 1 && native->back() == platform::Separator) {
        native->pop_back();
    }
    {
        static std::mutex mutex;
        static std::set<std::string> swept;
        std::lock_guard lock(mutex);
        // A window open for months may save into many folders: past the bound they are
        // forgotten, which costs one more sweep of each.
        if (swept.size() >= MaxSweptFolders) {
            swept.clear();
        }
        if (!swept.insert(*native).second) {
            return;
        }
    }
    sweepNative(*native);
    for (const std::string& item : foldersIn(*native, MaxItemFolders)) {
        sweepNative(item);
        for (const std::string& role : foldersIn(item, MaxRoleFolders)) {
            sweepNative(role);
        }
    }
}

} // namespace shibei::engine
