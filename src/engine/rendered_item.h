#pragma once

// A rendered item page as its collection found it: the item's id and title, and its pictures in
// page order, each with the role that the page gives it. Plain values: the browser side
// (src/render) fills them in, the item job (item_job.h) saves them.

#include <vector>

#include "text/text.h"

namespace shibei::engine {

// Where on the page a picture stood, as far as the page's structure and data say.
enum class ImageGroup {
    Main,        // the gallery, in its order
    Colour,      // a colour (SKU) choice
    Description, // the description, in page order
    Video,       // the item's main video: its http(s) source
    Poster,      // the main video's poster
    Other,       // this item's, fitting no role (a size chart, a banner inside the item's area)
    OtherItems,  // another item's: inside a link to another item page, or a region listing them
};

struct RenderedLink {
    text::Text address; // absolute and full-size
    ImageGroup group = ImageGroup::Other;
    // Page furniture (a logo, an icon, a spacer): shown under 100 px on both sides under an
    // address that named no variant, or the shop header's logo and banners. Offered unticked,
    // never saved by the command line.
    bool furniture = false;
    int width = 0; // as shown on the page, CSS pixels (the largest showing); 0: not shown
    int height = 0;
    // The shop header's logo or banner (furniture too).
    bool logo = false;
    // The picture's own size where the page loaded it at full size; 0 when unknown.
    int naturalWidth = 0;
    int naturalHeight = 0;
    // The colour choices that show this picture, in page order, by the names the page gives
    // them (GB18030); an unnamed choice has an empty name. Colour group only.
    std::vector<text::Text> colours;
    // The role came from the item's data (its gallery, colour choices, video), not from where
    // the page showed the picture.
    bool roleFromData = false;
};

struct RenderedItem {
    text::Text address; // the item address as given (GB18030)
    text::Text id;      // the item's id: digits, empty when the address and page name none
    text::Text title;   // GB18030, as the page gives it, not yet cleaned for a file name
    text::Text price;   // GB18030, as the page shows it ("¥128.00", "99-129"); empty: unknown
    std::vector<RenderedLink> links; // page order, each full-size address once
    // The colour choices that the page names without a picture (GB18030), in its order: no file
    // holds them, item.json lists their names.
    std::vector<text::Text> colourNamesWithoutPicture;
};

} // namespace shibei::engine
