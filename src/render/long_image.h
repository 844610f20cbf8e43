#pragma once

// The description as one long picture: the description's pictures stacked in page order into
// 长图.jpg at the width that most of them have (the others scaled to it; where all agree none is
// scaled). Past MaxLongImageHeight pixels it is cut between pictures into 长图-1.jpg,
// 长图-2.jpg, ... A picture taller than the bound on its own makes a part of its own.
//
// Plain values in and out, so the command line's module and the window call it alike.
// Thread: any.

#include <vector>

#include "engine/long_picture.h"
#include "text/text.h"

namespace shibei::render {

inline constexpr int MaxLongImageHeight = 30000;
inline constexpr int MaxSpacerSide = 10;

// The engine's own type: the item saving (engine/item_saving.h) takes this function as its
// LongPictureWriter.
using LongImage = engine::LongPicture;

// pictures: the description's files in page order (whole paths, GB18030); folder: where the
// parts go, with its separator. Pictures that cannot be read are skipped, and so are those of
// at most MaxSpacerSide pixels on a side by their own size: spacers and rules, which the page
// drew stretched and which the common width would stretch into squares and bands here. No part
// is overwritten: when 长图.jpg or 长图-1.jpg stands already, nothing is written.
LongImage writeLongImage(const std::vector<text::Text>& pictures, const text::Text& folder);

} // namespace shibei::render
