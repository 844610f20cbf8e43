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
    int tries = 3;                     // requests per image, retries included
    int transfers = 1;                 // images of a page fetched at once
    std::vector<text::Text> addresses; // GB18030, in the order given
};

inline constexpr int MaxTries = 10;
inline constexpr int MaxTransfers = 16;

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
    std::string message; // one line, UTF-8, without the program name
};

using ParseResult = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// Checks everything that can be checked before a job runs, the folder's existence included.
ParseResult parseOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string usageText();

} // namespace shibei::cli
