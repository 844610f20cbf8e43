#include "engine/item_completeness.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/files.h"
#include "engine/item_folder.h"
#include "engine/item_id.h"
#include "engine/item_plan.h"
#include "engine/link_saver.h"
#include "engine/native_path.h"
#include "text/gb18030.h"

namespace shibei::engine {

namespace {

// A job's folder is read name by name; past this many entries the rest is not looked at (and
// their items are shown and saved as if new, which changes nothing that stands).
constexpr std::size_t MaxEntries = 100000;

std::optional<std::uint64_t> sizeOf(const text::Text& path) {
    const auto native = nativePathOf(path);
    if (!native) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path file = platform::filesystemPath(*native);
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    return size;
}

// Every file stands with the bytes recorded. The sizes are compared first: a file cut or
// replaced is told without reading it; only then is each file hashed.
FolderState filesState(const text::Text& itemFolder, const std::vector<RecordedFile>& files) {
    std::vector<text::Text> paths;
    for (const RecordedFile& file : files) {
        paths.push_back(text::concatText({itemFolder, resplit(file.path, '/', FolderSeparator)}));
        const auto size = sizeOf(paths.back());
        if (!size) {
            return FolderState::FileMissing;
        }
        if (file.bytes && *file.bytes != *size) {
            return FolderState::FileChanged;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto facts = recordOfFile(paths[i]);
        if (!facts) {
            return FolderState::FileMissing;
        }
        if (facts->sha256 != files[i].sha256) {
            return FolderState::FileChanged;
        }
    }
    return FolderState::Complete;
}

// Whether a folder of that name may be the item's, by the names itemFolderName gives (and the
// " (2)" of claimItemFolder after them).
bool mayBeItsName(std::string_view name, const std::string& id, const std::string& code) {
    if (!id.empty()) {
        return name.substr(0, id.size()) == id &&
               (name.size() == id.size() || name[id.size()] == ' ');
    }
    return name.find("[" + code + "]") != std::string_view::npos;
}

} // namespace

ItemFolderCheck checkItemFolder(const text::Text& itemFolder, const text::Text& address,
                                const text::Text& id) {
    ItemFolderCheck check;
    check.record = readRecord(itemFolder);
    if (!check.record) {
        check.state = FolderState::NoRecord;
    } else if (!recordNamesItem(*check.record, address, id)) {
        check.state = FolderState::OtherItem;
    } else if (check.record->complete ? !*check.record->complete : check.record->failed > 0) {
        check.state = FolderState::Unfinished;
    } else {
        check.state = filesState(itemFolder, check.record->files);
    }
    return check;
}

std::optional<CompleteItem> findCompleteItem(const text::Text& jobFolder,
                                             const text::Text& address) {
    const text::Text base = folderWithSeparator(jobFolder);
    const auto native = nativePathOf(base);
    if (!native) {
        return std::nullopt;
    }
    const text::Text id = itemIdOf(address);
    const std::string idText(id.begin(), id.end()); // digits
    const std::string code = addressCode(address);
    std::error_code error;
    std::filesystem::directory_iterator entries(platform::filesystemPath(*native), error);
    for (std::size_t seen = 0;
         !error && entries != std::filesystem::directory_iterator() && seen < MaxEntries;
         entries.increment(error), ++seen) {
        const std::u8string name8 = entries->path().filename().u8string();
        const std::string name(name8.begin(), name8.end());
        std::error_code statusError;
        if (!mayBeItsName(name, idText, code) || entries->is_symlink(statusError) ||
            !entries->is_directory(statusError)) {
            continue;
        }
        const auto folder = text::utf8ToGb18030(name);
        if (!folder) {
            continue;
        }
        ItemFolderCheck check = checkItemFolder(folderWithSeparator(base + *folder), address, id);
        if (check.state == FolderState::Complete) {
            return CompleteItem{*folder, std::move(*check.record)};
        }
    }
    return std::nullopt;
}

} // namespace shibei::engine
