#pragma once

// Whether an item's folder already holds the whole item, so that a run of the same items again
// leaves it be without showing its page: the command line's runs of many items ask before each
// item is shown, and the window's 批量下载 may ask the same.
//
// Thread: any; it only reads the disk.

#include <optional>

#include "engine/item_record.h"
#include "text/text.h"

namespace shibei::engine {

enum class FolderState {
    Complete,
    NoRecord,  // no item.json that can be read
    OtherItem, // item.json names another item
    // The run that wrote item.json did not end well for the item: it says "complete": false (a
    // picture failed, a stop cut the item), or, written before the field, it lists a failed
    // picture.
    Unfinished,
    FileMissing, // a file that item.json names is gone
    FileChanged, // a file that item.json names no longer has the bytes it records
};

// The state of one item folder (a whole path with its separator) for the item of that address
// and id (GB18030; the id may be empty). The record it read, whatever the state, where there is
// one.
struct ItemFolderCheck {
    FolderState state = FolderState::NoRecord;
    std::optional<RecordedItem> record;
};
ItemFolderCheck checkItemFolder(const text::Text& itemFolder, const text::Text& address,
                                const text::Text& id);

struct CompleteItem {
    text::Text folder; // relative to the job's folder
    RecordedItem record;
};

// The complete folder in jobFolder (with or without its separator) of the item of that address
// (its id by itemIdOf), nullopt when there is none. Only the folders whose names this program
// may have given the item are read: "<id> ..." and, without an id, "... [<address code>]".
std::optional<CompleteItem> findCompleteItem(const text::Text& jobFolder,
                                             const text::Text& address);

} // namespace shibei::engine
