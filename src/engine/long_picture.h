#pragma once

// The description as one long picture, as the engine asks for it. The stacking itself needs an
// image library, which the engine does not link: src/render/long_image.h does it, and each front
// end hands its way there to the item saving (item_saving.h): the window calls it directly, the
// command line through the rendering module.

#include <functional>
#include <string>
#include <vector>

#include "text/text.h"

namespace shibei::engine {

struct LongPicture {
    std::vector<text::Text> written; // whole paths (GB18030) of the parts written, in order
    int width = 0;                   // of every part
    std::vector<int> heights;        // one per part
    bool alreadyThere = false;       // a part's name was taken: nothing was written
    // The parts that stand once it returns, in order: those written, or with alreadyThere those
    // of an earlier long picture (长图.jpg, or 长图-1.jpg, 长图-2.jpg, ...).
    std::vector<text::Text> standing;
    std::string error; // empty, or why nothing was written (English, one line)
};

// The parts of an earlier long picture that stand in the folder (a whole path, with or without
// its separator), as whole paths in order: 长图.jpg, else 长图-1.jpg, 长图-2.jpg, ... as far as
// they run; none when neither 长图.jpg nor 长图-1.jpg stands.
std::vector<text::Text> standingLongPicture(const text::Text& folder);

// pictures: the description's files in page order (whole paths, GB18030); folder: where the
// parts go, with its separator. Thread: the item job's.
using LongPictureWriter =
    std::function<LongPicture(const std::vector<text::Text>& pictures, const text::Text& folder)>;

} // namespace shibei::engine
