#pragma once

// item.json, the record that an item folder keeps: read back to tell whose folder it is and which
// of its files is which picture, and written at the end of each item job so that every path it
// names stands with the sha256 it gives.
//
// Thread: the item job's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/item_job.h"
#include "engine/item_plan.h"
#include "engine/rendered_item.h"
#include "text/text.h"

namespace shibei::engine {

inline constexpr std::string_view RecordName = "item.json";

// One entry of the record's files.
struct RecordedFile {
    // Relative to the item folder: a role folder and a name, "/" between them (GB18030).
    text::Text path;
    std::string source; // UTF-8 as written; empty where the entry names none (the long picture)
    std::string sha256;
    std::string role;                   // "main", "colour", ...; empty where the entry names none
    std::optional<std::uint64_t> bytes; // where the entry gives them
    std::string entry; // the entry's whole JSON object, to carry it over as it stands
};

// The item that a record names, as UTF-8, and its files. An entry whose path leaves its role
// folder ("..", a deeper or an absolute path) or that is no GB18030 text is dropped: the record
// is read from the disk, where anyone may have edited it.
struct RecordedItem {
    std::string address;
    std::string id;
    std::string title;
    std::string price; // as the page showed it; empty where it showed none
    std::vector<RecordedFile> files;
    std::size_t failed = 0; // pictures that the run that wrote it could not save
    // Whether the run that wrote it ended well for the item: every picture saved or there, and
    // not cut by a stop (the window's 批量下载 writes false then). Records of builds before the
    // field have none.
    std::optional<bool> complete;
};

// nullopt when the bytes are no JSON object that names an address.
std::optional<RecordedItem> recordedItemOf(std::string_view record);

// The record in the folder (a whole path with its separator); nullopt when there is none that
// can be read.
std::optional<RecordedItem> readRecord(const text::Text& itemFolder);

// What a record says of a job's item folder.
struct RecordContent {
    const RenderedItem& item;
    const ItemPlan& plan;
    const ItemSaved& saved;
    const std::vector<ExtraItemFile>& extra;
    // Entries of an earlier record whose files still stand as it recorded them, listed after the
    // pictures of this run.
    const std::vector<RecordedFile>& kept;
    text::Text id;
};

// The record's text, one value a line where it matters: the time stands on a line of its own so
// that a run that changed nothing can tell.
std::string recordText(const RecordContent& content);

// Writes the record into the item folder, unless the one there says the same but for its time:
// a run that found everything in place changes nothing in the folder. Gives why it could not be
// written (as an image's failure reads); empty when it was or did not need to be.
std::string writeRecord(const text::Text& itemFolder, const std::string& json);

// The path with each `from` between its folders turned into `to`.
text::Text resplit(text::Text path, char from, char to);

} // namespace shibei::engine
