#include "engine/item_folder.h"

#include <filesystem>
#include <system_error>

#include "engine/files.h"
#include "engine/item_record.h"
#include "engine/native_path.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::engine {

namespace {

// Past this many variants of one name the last is taken whatever it holds.
constexpr int MaxVariants = 1000;

std::string utf8Of(const text::Text& text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

bool isFolderEntry(const text::Text& path) {
    const auto native = nativePathOf(path);
    return native && platform::isFolder(*native);
}

// Whether the folder may take the item: missing, or a folder with no record, or this item's.
bool folderIsFree(const text::Text& folder, const text::Text& address, const text::Text& id) {
    if (!fileExists(folder)) {
        return true;
    }
    if (!isFolderEntry(folder)) {
        return false;
    }
    const text::Text withSeparator = text::concatText({folder, text::Text(1, FolderSeparator)});
    if (!fileExists(text::concatText({withSeparator, RecordName}))) {
        return true;
    }
    const auto named = readRecord(withSeparator);
    if (!named) {
        return false;
    }
    return recordNamesItem(*named, address, id);
}

} // namespace

bool recordNamesItem(const RecordedItem& record, const text::Text& address, const text::Text& id) {
    return id.empty() ? record.address == utf8Of(address) : record.id == utf8Of(id);
}

text::Text claimItemFolder(const text::Text& jobFolder, const text::Text& planned,
                           const text::Text& address, const text::Text& id) {
    text::Text name = planned;
    for (int variant = 2; variant <= MaxVariants; ++variant) {
        if (folderIsFree(text::concatText({jobFolder, name}), address, id)) {
            break;
        }
        name = text::concatText({planned, " (", std::to_string(variant), ")"});
    }
    return name;
}

void removeEmptyFolders(const std::vector<text::Text>& folders) {
    for (const text::Text& folder : folders) {
        const auto native = nativePathOf(folder);
        if (!native) {
            continue;
        }
        // remove takes a folder only when it is empty; a link is never followed.
        std::error_code error;
        const std::filesystem::path path = platform::filesystemPath(*native);
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
            std::filesystem::remove(path, error);
        }
    }
}

} // namespace shibei::engine
