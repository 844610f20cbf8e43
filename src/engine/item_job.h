#pragma once

// The rendered item job: saves the pictures of a planned item (item_plan.h) through the one
// LinkSaver, and in the roles layout writes item.json beside them: the address, id, title and
// time, each file with its role, colours, source, size and sha256, and the pictures left out
// with why.
//
// Thread: its own worker thread, or the command line's.

#include <cstdint>
#include <string>
#include <vector>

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
};

struct ItemSaved {
    text::Text folder;           // the item folder's whole path with its separator; the job's
                                 // folder in the flat layout
    std::vector<ItemFile> files; // in the plan's order
    JobCounts counts;
};

// Saves the plan's files into the view's folder as the page job saves its links (listed, already
// there when a file of the name stands, fetched with extras, written whole; up to
// view.transfers() at once), reports them through view, and writes item.json in the roles
// layout (replacing the one of an earlier run).
ItemSaved itemJob(JobView& view, const RenderedItem& item, const ItemPlan& plan,
                  const net::FetchExtras& extras);

} // namespace shibei::engine
