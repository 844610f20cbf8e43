#pragma once

// The item folder on the disk: which folder an item takes (one item, one folder: the folder of
// another item's record is never reused), and what is cleared of it once its saving ends.
//
// Thread: the item job's.

#include <string>
#include <vector>

#include "engine/item_record.h"
#include "text/text.h"

namespace shibei::engine {

// The folder, relative to jobFolder (with its separator), that the item of that address and id
// (GB18030) is saved into: planned, unless a record there names another item (another id; where
// the item has none, another address) or an entry of that name is no folder; then the first of
// "planned (2)", "planned (3)", ... that is free or this item's.
text::Text claimItemFolder(const text::Text& jobFolder, const text::Text& planned,
                           const text::Text& address, const text::Text& id);

// Whether the record names the item of that address and id (GB18030): the same id, or where the
// item has none, the same address.
bool recordNamesItem(const RecordedItem& record, const text::Text& address, const text::Text& id);

// Removes those of the folders (whole paths, deepest first) that are empty: a role folder made
// for a picture that then failed, an item folder that holds nothing.
void removeEmptyFolders(const std::vector<text::Text>& folders);

} // namespace shibei::engine
