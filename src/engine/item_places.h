#pragma once

// Which file of an item folder is which picture, and where a picture new to the folder goes. A
// file is a picture's only by item.json (it records that file for the picture's address, and the
// file still has the sha256 it records) or, for a file that no record gives to any picture, by
// the picture's bytes having its sha256: a file that merely has the picture's number may be
// another picture's (one that an earlier run with other ticks or another smallest size numbered
// otherwise). A picture new to the folder takes its planned number where no file holds that, else
// the next number of its role that none holds.
//
// Thread: the item job's.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/item_plan.h"
#include "engine/item_record.h"
#include "engine/link_saver.h"
#include "engine/rendered_item.h"
#include "text/text.h"

namespace shibei::engine {

// Thread: the item job's; the targets' standing files are read by the saver's transfers too, and
// stay unchanged while the places live.
class ItemFolderPlaces {
public:
    // Reads the item folder's record and the role folders of the plan's pictures that no record
    // names. jobFolder: with its separator; itemFolder: the claimed item folder relative to it.
    ItemFolderPlaces(const RenderedItem& item, const ItemPlan& plan, const text::Text& jobFolder,
                     const text::Text& itemFolder);
    ItemFolderPlaces(const ItemFolderPlaces&) = delete;
    ItemFolderPlaces& operator=(const ItemFolderPlaces&) = delete;

    // The file that stands for the plan's picture i by the record: nothing to fetch.
    const std::optional<SavedRecord>& found(std::size_t i) const { return m_found[i]; }
    // Its role folder holds files that no record gives away, which its bytes may turn out to be:
    // its number depends on what became of the pictures before it (target waits for them).
    bool waitsForEarlier(std::size_t i) const { return m_waits[i]; }
    // Where picture i is written. One that waits for the earlier ones is asked only once they
    // have ended: the numbers that their files took are read from its folder then.
    SaveTarget target(std::size_t i);

    // The earlier record's entries whose files stand as recorded and that no picture of this
    // plan takes over: pictures that this run leaves out, the long picture.
    const std::vector<RecordedFile>& kept() const { return m_kept; }

private:
    std::set<std::size_t> numbersIn(const text::Text& folder, ImageGroup role) const;

    const RenderedItem& m_item;
    const ItemPlan& m_plan;
    text::Text m_itemFolder; // relative to the job's folder
    text::Text m_whole;      // the item folder's whole path with its separator
    std::vector<std::optional<SavedRecord>> m_found;
    std::vector<bool> m_waits;
    std::vector<std::size_t> m_numbers; // the numbers given, 0 for one not given yet
    std::map<ImageGroup, std::set<std::size_t>> m_taken; // given or held, for those that wait not
    std::vector<RecordedFile> m_kept;
    // By role folder: its files that no record gives away, which targets point into.
    std::map<text::Text, std::vector<StandingFile>> m_unrecorded;
};

} // namespace shibei::engine
