#pragma once

// The full-size rule of image addresses: a CDN serves variants of one image under its address
// with a suffix after the extension ("X.jpg_60x60q90.jpg_.webp", "X.jpg_Q75.jpg") or a query
// ("X.jpg?x-oss-process=image/resize,w_200"); the image itself is the address without them.

#include <string_view>
#include <vector>

#include "text/text.h"

namespace shibei::engine {

struct FullSize {
    text::Text address;
    // True when a variant suffix was cut off: the address named a thumbnail or a recoding.
    bool trimmed = false;
};

// When the last piece of the address's path holds an image extension (.jpg, .jpeg, .png, .gif,
// .webp, in any case) followed by "_", everything from that "_" to the end of the path goes. The
// query parameters that ask an image server for a resized or re-encoded copy
// ("x-oss-process=...", "imageView2/...", "width=...") go too, and the "?" with them when none
// stays; other parameters and the fragment stay as they are.
FullSize fullSizeOf(std::string_view address);

// The positions (0-based) of the first of each run of equal addresses, in order: what stays of a
// list once every later copy of an address is dropped.
std::vector<std::size_t> firstOfEach(const std::vector<text::Text>& addresses);

} // namespace shibei::engine
