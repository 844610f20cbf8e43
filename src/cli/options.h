#pragma once

// The command line's options, parsed without side effects so that a usage error fetches nothing.

#include <string>
#include <variant>
#include <vector>

#include "text/text.h"

namespace shibei::cli {

struct Options {
    text::Text folder; // GB18030; empty means the current directory
    text::Text format = ".jpg";
    bool harvest = true;
    bool quiet = false;
    int tries = 3;          // requests per image, retries included
    int transfers = 1;      // images of a page fetched at once
    bool render = false;    // show each page in an offscreen browser and save its images
    std::string cookieFile; // a cookie file in the Netscape format; empty: none
    // How a rendered item is written: by role into an item folder (default), or flat.
    bool flatLayout = false;
    bool others = false;    // rendered: also the other items' pictures, in their own folder
    int minSize = 0;        // rendered: leave out pictures under this many pixels on a side
    bool longImage = false; // rendered: also the description stacked into one long picture
    int pages = 2;          // rendered: pages shown at once in the one web engine
    // rendered: the browser profile that lasts (a login made in the window's browser) instead of
    // none; profileFolder empty means the window's own.
    bool useProfile = false;
    std::string profileFolder; // UTF-8, as given
    bool shop = false;         // the addresses are shops' item lists: save each item found
    std::size_t limit = 0;     // rendered: at most this many items (0: all)
    bool listOnly = false;     // with shop: print the items found, save nothing
    bool inputFile = false;    // addresses came from -i too
    // Rendered items whose folder is complete are shown and saved again instead of skipped.
    bool refresh = false;
    // The mean gap between two item pages of one host, seconds; each gap is drawn from 0.5 to
    // 1.5 times it (engine::HostPace). 0: none.
    double waitSeconds = 0;
    std::vector<text::Text> addresses; // GB18030, in the order given
};

inline constexpr int MaxTries = 10;
inline constexpr int MaxTransfers = 16;
inline constexpr int MaxMinSize = 10000;
inline constexpr int MaxPages = 8;
inline constexpr std::size_t MaxLimit = 1000000;

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
    std::string message; // one line, UTF-8, without the program name
};

using ParseResult = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// Whether this build has --render.
bool renderBuiltIn();

// Checks everything that can be checked before a job runs, the folder's existence included.
ParseResult parseOptions(const std::vector<std::string>& arguments);

// A rendered run of many items (several addresses, -i, --shop; not --list-only): the one that
// tells its items' tally, writes items.csv and skips items whose folder is complete.
bool manyItems(const Options& options);

// The text of --help.
std::string usageText();

} // namespace shibei::cli
