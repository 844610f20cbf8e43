#pragma once

// How a rendered item becomes files: which pictures are this item's, the folder of each one's
// role and its number there, and why the others are left out. Pure: no file is touched, so the
// command line and the window's picker plan alike and write the same tree.
//
//     <item id> <title>/主图/01.jpg ...       the gallery, in its order
//                       颜色/01 <colour>.jpg   each colour choice, in page order, under its name
//                       详情/01.jpg ...        the description, in page order
//                       视频/主图视频.mp4, 视频/封面.jpg
//                       其他/01.jpg ...        this item's pictures that fit no role
//                       其他商品/01.jpg ...    other items' pictures, only when asked for
//                       item.json
//
// The extension of each file is that of its bytes, decided when they arrive.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/rendered_item.h"
#include "text/text.h"

namespace shibei::engine {

enum class Layout {
    Roles, // the item folder above, with item.json
    Flat,  // every picture in the job's folder under its address's name, no item.json
};

struct ItemOptions {
    Layout layout = Layout::Roles;
    bool others = false; // also save the other items' pictures, into their own folder
    int minSize = 0;     // leave out pictures whose width or height is below this (px); 0: none
};

enum class LeftOutReason {
    OtherItem, // another item's picture (saved only with `others`)
    Logo,      // the shop header's logo or banner
    Furniture, // an icon, a spacer: shown under 100 px on both sides
    TooSmall,  // under the asked minimum size
    NotChosen, // unticked in the picker
};

struct PlannedFile {
    std::size_t link = 0; // index into the item's links
    // Relative to the job's folder, "/" between folders (GB18030). Roles: the name without its
    // extension ("123 标题/主图/01"); flat: the file name from the address.
    text::Text stem;
    bool extensionFromBytes = false; // roles layout: the bytes decide the extension
    ImageGroup role = ImageGroup::Other;
    // Roles layout: its place in its role, 1 for the first, and how many the role holds; the
    // stem's name is roleFileName's of them.
    std::size_t number = 0;
    std::size_t count = 0;
};

struct LeftOutPicture {
    std::size_t link = 0;
    LeftOutReason reason = LeftOutReason::Furniture;
};

struct ItemPlan {
    text::Text folder; // the item folder relative to the job's folder; empty for the flat layout
    std::vector<PlannedFile> files; // in the order of saving: by role, then page order
    std::vector<LeftOutPicture> leftOut;
};

// chosen: one flag per link (the picker's ticks); a link not chosen is left out as NotChosen,
// and a chosen one is saved whatever it is (another item's into the other items' folder,
// furniture into 其他). Without it, the command line's rules decide.
ItemPlan planItem(const RenderedItem& item, const ItemOptions& options,
                  const std::vector<bool>* chosen = nullptr);

// A name made safe as one file or folder name on Linux and Windows alike (GB18030 in and out):
// `/ \ : * ? " < > |` and control characters become spaces, runs of spaces one, no leading
// space, no trailing dot or space, at most maxBytes bytes of UTF-8 cut at a character.
// Bidirectional controls and zero-width characters are dropped: a page's text may hide them in
// a title to make a name read otherwise than it sorts or compares.
text::Text cleanName(const text::Text& name, std::size_t maxBytes = 80);

// The folder name of an item: "<id> <title>" cleaned (at most 160 bytes of UTF-8); the id or the
// title alone when the other is missing; "item" when both are. Without an id, two items of one
// title must not share a folder: the name then ends in the address's code, "<title> [a1b2c3d4]"
// (addressCode), when the address is given.
text::Text itemFolderName(const text::Text& id, const text::Text& title,
                          const text::Text& address = {});

// The folder name of a rendered item, wherever it is shown or made: itemFolderName of its id
// (where the page named none, its address's), its title and its address.
text::Text itemFolderNameOf(const RenderedItem& item);

// Eight lower-case hex digits of a 32-bit FNV-1a hash of the address without its fragment:
// the same address gives the same code on every run and platform.
std::string addressCode(const text::Text& address);

// The folder of a role (GB18030): 主图, 颜色, 详情, 视频, 其他, 其他商品.
text::Text roleFolder(ImageGroup group);

// The name, without its extension, of the picture of that number in its role folder (GB18030):
// "01" (at least as many digits as count has), "01 红色、大红" for a colour, 主图视频 and
// 主图视频-2 for the videos, 封面 and 封面-2 for their posters.
text::Text roleFileName(const RenderedLink& link, ImageGroup role, std::size_t number,
                        std::size_t count);

// The number that the name of an entry in the role's folder holds by roleFileName's rule, the
// extension and any colour names after it whatever they are; nullopt when it holds none.
std::optional<std::size_t> roleNumberOf(ImageGroup role, const text::Text& name);

} // namespace shibei::engine
