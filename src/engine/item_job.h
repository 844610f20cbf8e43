#pragma once

// The rendered item job: saves the pictures of a planned item (item_plan.h) through the one
// LinkSaver, and in the roles layout writes item.json beside them: the address, id, title and
// time, each file with its role, colours, source, bytes, its own width and height (read from its
// bytes: none for video) and sha256, and the pictures left out with why.
//
// Thread: its own worker thread, or the command line's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/image_size.h"
#include "engine/item_plan.h"
#include "engine/job_view.h"
#include "engine/outcome.h"
#include "engine/rendered_item.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::engine {

struct ItemFile {
    std::size_t planned = 0; // index into the plan's files
    text::Text path;         // the whole path as written or found there (GB18030); empty: failed
    Outcome outcome;
    std::uint64_t bytes = 0;
    std::string sha256; // lower-case hex of the file's bytes; empty when there is no file
    std::optional<ImageSize> size; // from the file's bytes; none for video and failures
};

struct ItemSaved {
    text::Text folder;           // the item folder's whole path with its separator; the job's
                                 // folder in the flat layout
    std::vector<ItemFile> files; // in the plan's order
    JobCounts counts;
    // Why item.json could not be written (as an image's failure reads); empty when it was, or
    // stood already, or was not due.
    std::string recordFailure;
};

// A file that the caller puts into the item folder once the pictures stand, listed in item.json's
// files after them (the description's long picture, 详情/长图.jpg, is listed whenever it stands).
struct ExtraItemFile {
    text::Text path;  // relative to the item folder, "/" between folders (GB18030)
    std::string role; // as item.json names it ("long image")
    std::uint64_t bytes = 0;
    std::string sha256;
    std::optional<ImageSize> size;
};

// Run on the job's thread after the pictures, before item.json is written; gives the files it
// wrote (or found) to list.
using ExtraItemFiles = std::function<std::vector<ExtraItemFile>(const ItemSaved&)>;

// The entry of a file that stands in the item folder, from its bytes; nullopt when it cannot be
// read. relative as in ExtraItemFile::path.
std::optional<ExtraItemFile> extraItemFileAt(const ItemSaved& saved, const text::Text& relative,
                                             std::string role);

// Saves the plan's files into the view's folder as the page job saves its links (listed, fetched
// with extras, written whole; up to view.transfers() at once), reports them through view, runs
// extraFiles when given, and writes item.json in the roles layout (replacing the one of an earlier
// run unless only its time would change). The plan's item folder is taken only when it is free or
// this item's (claimItemFolder); the temporaries that killed runs left in the folder's item
// folders are swept first, and a role folder that holds nothing at the end is removed. In the
// item folder a picture is already there only in the file that item.json records for it or, for
// a file no record gives away, in one of its bytes (item_places.h); a new one takes a number no
// file holds. item.json names only files that stand with the sha256 it gives: this run's, the
// earlier record's that still stand (pictures this run left out), and any long picture. The flat
// layout is already there by name.
ItemSaved itemJob(JobView& view, const RenderedItem& item, const ItemPlan& plan,
                  const net::FetchExtras& extras, const ExtraItemFiles& extraFiles = {});

} // namespace shibei::engine
