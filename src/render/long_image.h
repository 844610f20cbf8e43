#pragma once

// The description as one long picture: the description's pictures stacked in page order into
// 长图.jpg at the width that most of them have (the others scaled to it; where all agree none is
// scaled). Past MaxLongImageHeight pixels it is cut between pictures into 长图-1.jpg,
// 长图-2.jpg, ... A picture taller than the bound on its own makes a part of its own.
//
// Plain values in and out, so the command line's module and the window call it alike.
// Thread: any.

#include <string>
#include <vector>

#include "text/text.h"

namespace shibei::render {

inline constexpr int MaxLongImageHeight = 30000;

struct LongImage {
    std::vector<text::Text> written; // whole paths (GB18030) of the parts written, in order
    int width = 0;                   // of every part
    std::vector<int> heights;        // one per part
    bool alreadyThere = false;       // a part's name was taken: nothing was written
    std::string error;               // empty, or why nothing was written (English, one line)
};

// pictures: the description's files in page order (whole paths, GB18030); folder: where the
// parts go, with its separator. Pictures that cannot be read are skipped. No part is
// overwritten: when 长图.jpg or 长图-1.jpg stands already, nothing is written.
LongImage writeLongImage(const std::vector<text::Text>& pictures, const text::Text& folder);

} // namespace shibei::render
