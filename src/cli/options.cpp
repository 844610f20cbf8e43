/*
 * Turns the command line into Options, or into help, version or a usage error. parseOptions first
 * lets splitValues break "--name=value" into two arguments. It then walks the arguments left to
 * right; each option that takes a value reads the next argument and moves the index past it.
 * Addresses, whether given directly or from -i lists, are converted from UTF-8 to GB18030 on the
 * way. The checks that tie options to one another, and the folder check, run only after the walk,
 * so the order of options on the line does not matter. Small helpers check numbers, seconds and
 * what follows a bare --profile.
 */
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

#include "engine/files.h"
#include "engine/host_pace.h"
#include "platform/platform.h"
#include "text/gb18030.h"

namespace shibei::cli {

namespace {

using platform::isFolder;

// A list of addresses is read whole before any job runs; this keeps a runaway stream (say, a
// device given by mistake) from eating the memory: no more is ever read.
constexpr std::size_t MaxListBytes = std::size_t{64} * 1024 * 1024;

// Appends the addresses of a list, one a line; blank lines and lines that begin with "#" are
// skipped, and a line's end may be "\r\n". "-" reads standard input. An error message, or empty.
// At most MaxListBytes are read, whatever the input: a line without an end, a device, a pipe that
// never ends.
std::string readAddressList(const std::string& file, std::vector<text::Text>& addresses) {
    // This stream stays unopened for "-", where in is bound to std::cin instead.
    std::ifstream opened;
    if (file != "-") {
        opened.open(platform::filesystemPath(file), std::ios::binary);
        // A folder that the stream manages to open is still refused.
        if (!opened || isFolder(file)) {
            return "cannot read the address list " + file;
        }
    }
    std::istream& in = file == "-" ? std::cin : opened;
    std::string list;
    char block[65536];
    // The last short block fails read but keeps its bytes in gcount, so the loop takes it too.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        // The check comes before appending, so the list never grows past MaxListBytes; the first
        // block that would pass it ends the parse with this message.
        if (list.size() + static_cast<std::size_t>(in.gcount()) > MaxListBytes) {
            return "the address list " + file + " is over 64 MiB";
        }
        list.append(block, static_cast<std::size_t>(in.gcount()));
    }
    // The test is bad rather than fail, because the short read at the end of input sets fail every
    // time; only bad means that reading broke.
    if (in.bad()) {
        return "cannot read the address list " + file;
    }
    std::size_t start = 0;
    // number counts every line, blank and comment lines included, so a message names the line as
    // an editor shows it. For example, "a\r\n\n#x\nb" is four lines and gives the addresses a and
    // b.
    for (int number = 1; start < list.size(); ++number) {
        // For a last line with no end, find gives npos and min clamps it to the size; start then
        // passes the size and the loop ends. A list that ends in "\n" stops with start equal to
        // the size.
        const std::size_t end = std::min(list.find('\n', start), list.size());
        std::string_view line(list.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // One line that is not valid UTF-8 fails the whole list, so no job runs on a part of it.
        const auto address = text::utf8ToGb18030(line);
        if (!address) {
            return "line " + std::to_string(number) + " of " + file + " is not valid UTF-8";
        }
        addresses.push_back(*address);
    }
    return {};
}

} // namespace

// Fixed at build time; when false, parseOptions refuses --render and --shop.
bool renderBuiltIn() {
#ifdef SHIBEI_CLI_RENDER
    return true;
#else
    return false;
#endif
}

// True for a rendered run that saves several items: a shop, any -i list (even one of a single
// address), or more than one address. --list-only saves nothing, so it never counts. run uses this
// for the "items:" line.
bool manyItems(const Options& options) {
    return options.render && !options.listOnly &&
           (options.shop || options.inputFile || options.addresses.size() > 1);
}

std::string usageText() {
    return "Usage: shibei-cli [--format .jpg|.gif|.png] [--dir FOLDER] [--no-harvest] [--quiet]\n"
           "                  [--tries N] [--jobs N] [-i FILE] [--render] [--cookies FILE]\n"
           "                  [--layout roles|flat] [--others] [--min-size N] [--long-image]\n"
           "                  [--pages N] [--profile [DIR]] [--shop] [--limit N] [-n]\n"
           "                  [--wait S] [--refresh]\n"
           "                  ADDRESS...\n"
           "\n"
           "Downloads the images of each item page ADDRESS (or the one image that ADDRESS names)\n"
           "into FOLDER, as the download button of the window does. Files that exist are skipped.\n"
           "\n"
           "  --format EXT   keep only links that contain EXT: .jpg (default), .gif or .png\n"
           "  --dir FOLDER   save into FOLDER (default: the current directory); it must exist\n"
           "  --no-harvest   only the images that the page's stylesheets name\n"
           "  --quiet        no progress and no summary on stderr (failures are still told)\n"
           "  --tries N      requests per image, retries included (default 3; 1: no retry)\n"
           "  -j, --jobs N   fetch up to N images of a page at once (1 to 16, default 1); the\n"
           "                 listing and the outcomes stay those of one at a time\n"
           "  -i, --input-file FILE\n"
           "                 also the addresses of FILE, one a line (- reads standard input;\n"
           "                 blank lines and lines that begin with # are skipped)\n"
           "  --render       show each page as a browser does (no window, no display needed)\n"
           "                 and save the item's own pictures (no other item's, no logo, no\n"
           "                 page furniture) into FOLDER/<id> <title>/ by role: 主图, 颜色,\n"
           "                 详情, 视频, 其他, with item.json; a page that shows none is a\n"
           "                 failed address\n"
           "  --cookies FILE send the cookies of FILE (Netscape format), also to the browser\n"
           "  --layout roles|flat\n"
           "                 with --render: the item folder by role (default), or every\n"
           "                 picture in FOLDER under its address's name, no item.json\n"
           "  --others       with --render: also the other items' pictures (其他商品)\n"
           "  --min-size N   with --render: leave out pictures under N px wide or high\n"
           "  --long-image   with --render: also 详情/长图.jpg, the description in one picture\n"
           "  --pages N      with --render: show up to N pages at once (1 to 8, default 2), each\n"
           "                 item into its own folder; the transfers of --jobs are shared\n"
           "  --profile [DIR]\n"
           "                 with --render: use the browser profile of the window (where you\n"
           "                 logged in), or the one in the folder DIR (made when missing),\n"
           "                 instead of none. DIR is the next argument unless it begins with\n"
           "                 - or http:// or https://; write --profile=DIR for a DIR that\n"
           "                 could be an address (shop.example/list)\n"
           "  --shop         each ADDRESS is a shop's item list (its home, a category or a\n"
           "                 search in it): page through it and save each of the shop's items\n"
           "                 (implies --render)\n"
           "  --limit N      with --render: save at most N items\n"
           "  -n, --list-only\n"
           "                 with --shop: print the items' addresses, one a line, save nothing\n"
           "  --wait S       space the item pages asked of one host by S seconds (decimals\n"
           "                 allowed, at most 3600), each gap drawn from 0.5 to 1.5 times S;\n"
           "                 other hosts' pages are not held by it\n"
           "  --refresh      with --render of many items: show and save every item again,\n"
           "                 also those whose folder is complete (skipped otherwise)\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "\n"
           "Options that take a value also take the form --name=value.\n"
           "\n"
           "stdout: every image link handled, one per line, in order.\n"
           "stderr: the stylesheets read, a line 'failed: ADDRESS: REASON' for each image that\n"
           "was not saved and each page that brought no answer, progress, and last the summary\n"
           "'N saved, M already there, K failed'.\n"
           "With --render, a site that asks for verification (or a login, after its first items\n"
           "answered) is asked no more in the run: each of its items left is told as\n"
           "'not tried: ADDRESS: REASON', and their addresses (the one that met it first) go to\n"
           "not-tried.txt in FOLDER (not-tried-2.txt, ... where that exists), for -i later.\n"
           "Exit status: 0 when every image was saved or already there; 1 when an image failed,\n"
           "an address brought no answer at all or was not tried; 2 for a usage error.\n";
}

namespace {

// "--name=value" becomes "--name" "value", the value's place noted in joined (for an option
// whose value may be left out); everything after "--" stays as it is.
std::vector<std::string> splitValues(const std::vector<std::string>& arguments,
                                     std::vector<bool>& joined) {
    std::vector<std::string> split;
    bool onlyAddresses = false;
    for (const std::string& argument : arguments) {
        const auto equals = argument.find('=');
        // Only arguments that begin with "--" are split, at their first "=": "--dir=a=b" gives
        // "--dir" and "a=b", while "-j=2" stays whole and is an unknown option. Nothing after a
        // bare "--" is split.
        if (!onlyAddresses && argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            split.push_back(argument.substr(0, equals));
            split.push_back(argument.substr(equals + 1));
            // joined grows with split and marks the slot of the value, so parseOptions can tell
            // "--profile=x" from "--profile x".
            joined.resize(split.size());
            joined.back() = true;
        } else {
            // The "--" itself is kept, since parseOptions reads it again to switch to addresses
            // only.
            onlyAddresses = onlyAddresses || argument == "--";
            split.push_back(argument);
        }
    }
    return split;
}

// "/...", "./...", "../..." or "~..." (and on Windows "C:\\...", "\\\\server\\..."): never an
// address.
bool writtenAsPath(const std::string& argument) {
    // rfind with position 0 is a prefix test.
    if (argument.rfind('/', 0) == 0 || argument.rfind("./", 0) == 0 ||
        argument.rfind("../", 0) == 0 || argument.rfind('~', 0) == 0) {
        return true;
    }
#ifdef _WIN32
    // A drive letter counts only with a separator after its colon, so "C:x" is not a path.
    const bool drive = argument.size() >= 3 &&
                       std::isalpha(static_cast<unsigned char>(argument[0])) &&
                       argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
    return drive || argument.rfind(".\\", 0) == 0 || argument.rfind("..\\", 0) == 0 ||
           argument.rfind("\\", 0) == 0;
#else
    return false;
#endif
}

// "scheme://...": an address, whatever follows.
bool hasScheme(const std::string& argument) {
    const std::size_t end = argument.find("://");
    // end == 0 refuses "://x", which has no scheme before its "://".
    if (end == std::string::npos || end == 0) {
        return false;
    }
    return std::isalpha(static_cast<unsigned char>(argument[0])) &&
           std::all_of(argument.begin(), argument.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char byte) {
                           return std::isalnum(static_cast<unsigned char>(byte)) || byte == '+' ||
                                  byte == '-' || byte == '.';
                       });
}

// "shop.example/list", "example.com", "127.0.0.1:8080/a.jpg": what comes before the first "/",
// ":", "?" or "#" is a dotted host name. A folder may be named so too.
bool looksLikeAHost(const std::string& argument) {
    const std::string host = argument.substr(0, argument.find_first_of("/:?#"));
    return host.find('.') != std::string::npos && host.front() != '.' && host.back() != '.' &&
           std::all_of(host.begin(), host.end(), [](char byte) {
               return std::isalnum(static_cast<unsigned char>(byte)) || byte == '-' || byte == '.';
           });
}

enum class ProfileArgument { None, Folder, Unclear };

// What the argument after a bare "--profile" is. The folder of the profile, unless it is an
// option, an address with a scheme ("https://..."), or could be either: a word that begins with a
// dotted host name ("shop.example/list", "my.profile") and is no folder yet. A path ("/...",
// "./...") and an existing folder are always the folder. None leaves it to be read as an address.
ProfileArgument profileArgumentOf(const std::string& next) {
    // An empty argument, or one that begins with '-' (another option), leaves --profile with no
    // folder: the window's profile is used.
    if (next.empty() || next.front() == '-') {
        return ProfileArgument::None;
    }
    // The path tests come before the scheme and host tests, so "./shop.example" and an existing
    // folder named "a.b" are both folders.
    if (writtenAsPath(next) || isFolder(next)) {
        return ProfileArgument::Folder;
    }
    if (hasScheme(next)) {
        return ProfileArgument::None;
    }
    // A word with no dotted host in front, such as "myprofile", is a folder. "shop.example/list"
    // is Unclear, and parseOptions stops to ask.
    return looksLikeAHost(next) ? ProfileArgument::Unclear : ProfileArgument::Folder;
}

// A profile folder that does not exist yet is made as the web engine starts, in a folder that
// does: a mistyped parent is told here rather than made.
std::string profileFolderError(const std::string& folder) {
    if (isFolder(folder)) {
        return {};
    }
    // An existing entry that is not a folder, such as a file, cannot become the profile.
    if (platform::entryExists(folder)) {
        return "profile folder is not a folder: " + folder;
    }
    std::string parent = folder;
    // Separators at the end are dropped first, so for "a/b/" the parent is "a/" and not "a/b/".
    // The size > 1 test keeps a lone "/".
    while (parent.size() > 1 && platform::Separators.find(parent.back()) != std::string::npos) {
        parent.pop_back();
    }
    const std::size_t cut = parent.find_last_of(platform::Separators);
    // A name with no separator has the current directory as its parent; "/x" gives "/".
    parent = cut == std::string::npos ? "." : parent.substr(0, cut + 1);
    if (!isFolder(parent)) {
        return "profile folder cannot be made, " + parent + " does not exist: " + folder;
    }
    return {};
}

// A whole number from 1 to most, written in plain digits.
std::optional<int> numberIn(const std::string& value, int most) {
    // At most two plain digits, so "+3" and "-1" are refused and std::stoi stays small. For
    // example, "08" gives 8, while "0" and "123" are refused.
    if (value.empty() || value.size() > 2 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int number = std::stoi(value);
    if (number < 1 || number > most) {
        return std::nullopt;
    }
    return number;
}

// Seconds as "2", "0.5" or "1.25": plain digits, at most three decimals, up to MaxWaitSeconds.
std::optional<double> secondsOf(const std::string& value) {
    // With no point, whole is the whole value and decimals is empty. "1.25" gives whole 1 and
    // decimals "25": 1 + 0.2 + 0.05 = 1.25.
    const std::size_t point = value.find('.');
    const std::string whole = value.substr(0, point);
    const std::string decimals =
        point == std::string::npos ? std::string() : value.substr(point + 1);
    const auto digits = [](const std::string& part) {
        return part.find_first_not_of("0123456789") == std::string::npos;
    };
    // "2." and ".5" are refused, since a point needs digits on both sides. Four whole digits at
    // most keep std::stoi small before the MaxWaitSeconds test.
    if (whole.empty() || whole.size() > 4 || !digits(whole) ||
        (point != std::string::npos &&
         (decimals.empty() || decimals.size() > 3 || !digits(decimals)))) {
        return std::nullopt;
    }
    // By hand: strtod reads the decimal point of the locale.
    double seconds = std::stoi(whole);
    double place = 1;
    for (const char digit : decimals) {
        // place is one tenth, then one hundredth, then one thousandth, one step for each decimal.
        place /= 10;
        seconds += (digit - '0') * place;
    }
    // Zero passes, since "0" gives 0; only the upper bound is checked here.
    if (seconds > engine::MaxWaitSeconds) {
        return std::nullopt;
    }
    return seconds;
}

} // namespace

ParseResult parseOptions(const std::vector<std::string>& given) {
    std::vector<bool> joined;
    const std::vector<std::string> arguments = splitValues(given, joined);
    // joined reaches only the last split value, so it is resized to let joined[i + 1] be read for
    // any index.
    joined.resize(arguments.size());
    Options options;
    std::string folder;
    bool folderGiven = false;
    // This flag is separate from the one in splitValues: once "--" is seen here, even "-x" is an
    // address.
    bool onlyAddresses = false;
    bool pagesGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Any next argument counts as a value, even an option: "--dir --quiet" takes "--quiet" as
        // the folder.
        const bool hasValue = i + 1 < arguments.size();
        // An empty argument is an address too. A lone "-" begins with '-' and ends at the
        // unknown-option error.
        if (onlyAddresses || argument.empty() || argument[0] != '-') {
            const auto address = text::utf8ToGb18030(argument);
            if (!address) {
                return UsageError{"address is not valid UTF-8: " + argument};
            }
            options.addresses.push_back(*address);
        } else if (argument == "--") {
            onlyAddresses = true;
        } else if (argument == "--help" || argument == "-h") {
            return ShowHelp{};
        } else if (argument == "--version") {
            return ShowVersion{};
        } else if (argument == "--format") {
            if (!hasValue) {
                return UsageError{"--format needs a value: .jpg, .gif or .png"};
            }
            // ++i uses up the value, so the loop does not read it again as an argument.
            options.format = arguments[++i];
            if (options.format != ".jpg" && options.format != ".gif" && options.format != ".png") {
                return UsageError{"bad format '" + options.format + "': use .jpg, .gif or .png"};
            }
        } else if (argument == "--dir") {
            if (!hasValue) {
                return UsageError{"--dir needs a folder"};
            }
            folder = arguments[++i];
            folderGiven = true;
        } else if (argument == "-i" || argument == "--input-file") {
            if (!hasValue) {
                return UsageError{argument + " needs a file (- for standard input)"};
            }
            if (std::string error = readAddressList(arguments[++i], options.addresses);
                !error.empty()) {
                return UsageError{error};
            }
            options.inputFile = true;
        } else if (argument == "--no-harvest") {
            options.harvest = false;
        } else if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
        } else if (argument == "--render") {
            if (!renderBuiltIn()) {
                return UsageError{"--render: this build has no web engine"};
            }
            options.render = true;
        } else if (argument == "--cookies") {
            if (!hasValue) {
                return UsageError{"--cookies needs a file"};
            }
            options.cookieFile = arguments[++i];
            if (!platform::isReadableFile(options.cookieFile)) {
                return UsageError{"cookie file cannot be read: " + options.cookieFile};
            }
        } else if (argument == "--layout") {
            // A missing value becomes an empty string, which fails the check just as a wrong one
            // does.
            const std::string layout = hasValue ? arguments[++i] : std::string();
            if (layout != "roles" && layout != "flat") {
                return UsageError{"--layout needs roles or flat"};
            }
            options.flatLayout = layout == "flat";
        } else if (argument == "--others") {
            options.others = true;
        } else if (argument == "--long-image") {
            options.longImage = true;
        } else if (argument == "--pages") {
            const auto pages = numberIn(hasValue ? arguments[++i] : std::string(), MaxPages);
            if (!pages) {
                return UsageError{"--pages needs a number from 1 to " + std::to_string(MaxPages)};
            }
            options.pages = *pages;
            pagesGiven = true;
        } else if (argument == "--profile") {
            options.useProfile = true;
            // "--profile=DIR" always names a folder; a bare one looks at what follows it.
            const ProfileArgument next = i + 1 == arguments.size() ? ProfileArgument::None
                                         : joined[i + 1]           ? ProfileArgument::Folder
                                                         : profileArgumentOf(arguments[i + 1]);
            switch (next) {
            case ProfileArgument::None:
                break;
            case ProfileArgument::Unclear:
                // Unclear stops the parse and names both spellings, rather than choosing one.
                return UsageError{"--profile " + arguments[i + 1] +
                                  ": a folder or an address? Write --profile=" + arguments[i + 1] +
                                  " for a folder, an address with its http:// or https://"};
            case ProfileArgument::Folder:
                // ++i uses up the folder. With "--profile=" the joined value is empty and is
                // refused on the next line.
                options.profileFolder = arguments[++i];
                if (options.profileFolder.empty()) {
                    return UsageError{"--profile= needs a folder"};
                }
                if (std::string error = profileFolderError(options.profileFolder); !error.empty()) {
                    return UsageError{error};
                }
                break;
            }
        } else if (argument == "--shop") {
            // --shop sets render itself, so the checks after the walk that need --render pass.
            options.shop = true;
            options.render = renderBuiltIn();
            if (!options.render) {
                return UsageError{"--shop: this build has no web engine"};
            }
        } else if (argument == "--limit") {
            const std::string value = hasValue ? arguments[++i] : std::string();
            // Seven digits at most keep std::stoul in range; 0 is refused by the test against 1.
            const bool digits = !value.empty() && value.size() <= 7 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoul(value) < 1 || std::stoul(value) > MaxLimit) {
                return UsageError{"--limit needs a number of items from 1 to " +
                                  std::to_string(MaxLimit)};
            }
            options.limit = std::stoul(value);
        } else if (argument == "--wait") {
            const auto seconds = secondsOf(hasValue ? arguments[++i] : std::string());
            if (!seconds) {
                return UsageError{"--wait needs seconds from 0 to 3600, such as 2 or 0.5"};
            }
            options.waitSeconds = *seconds;
        } else if (argument == "--refresh") {
            options.refresh = true;
        } else if (argument == "-n" || argument == "--list-only") {
            options.listOnly = true;
        } else if (argument == "--min-size") {
            const std::string value = hasValue ? arguments[++i] : std::string();
            // Unlike numberIn, 0 is allowed here; the check after the walk treats only minSize > 0
            // as needing --render.
            const bool digits = !value.empty() && value.size() <= 5 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(value) > MaxMinSize) {
                return UsageError{"--min-size needs a number of pixels from 0 to " +
                                  std::to_string(MaxMinSize)};
            }
            options.minSize = std::stoi(value);
        } else if (argument == "--tries") {
            const auto tries = numberIn(hasValue ? arguments[++i] : std::string(), MaxTries);
            if (!tries) {
                return UsageError{"--tries needs a number from 1 to " + std::to_string(MaxTries)};
            }
            options.tries = *tries;
        } else if (argument == "--jobs" || argument == "-j") {
            const auto transfers =
                numberIn(hasValue ? arguments[++i] : std::string(), MaxTransfers);
            if (!transfers) {
                return UsageError{argument + " needs a number from 1 to " +
                                  std::to_string(MaxTransfers)};
            }
            options.transfers = *transfers;
        } else {
            return UsageError{"unknown option '" + argument + "' (see --help)"};
        }
    }
    // A -i list of only blank or comment lines also leaves no address and ends here.
    if (options.addresses.empty()) {
        return UsageError{"missing address (see --help)"};
    }
    // Because these checks run after the walk, "--others --render" and "--render --others" are
    // both accepted, and --shop counts as --render since it set render.
    if (!options.render &&
        (options.flatLayout || options.others || options.minSize > 0 || options.longImage)) {
        return UsageError{"--layout, --others, --min-size and --long-image need --render"};
    }
    if (!options.render &&
        (pagesGiven || options.useProfile || options.limit > 0 || options.refresh)) {
        return UsageError{"--pages, --profile, --limit and --refresh need --render"};
    }
    if (options.listOnly && !options.shop) {
        return UsageError{"--list-only needs --shop"};
    }
    if (options.flatLayout && options.longImage) {
        return UsageError{"--long-image needs the roles layout"};
    }
    // The folder is tested and converted to GB18030 only now, after every option has been read.
    // Without --dir the current directory is used, and an empty result from currentDirectory means
    // it could not be read.
    if (folderGiven) {
        if (!isFolder(folder)) {
            return UsageError{"folder does not exist: " + folder};
        }
        const auto converted = text::utf8ToGb18030(folder);
        if (!converted) {
            return UsageError{"folder name is not valid UTF-8: " + folder};
        }
        options.folder = *converted;
    } else {
        options.folder = engine::currentDirectory();
        if (options.folder.empty()) {
            return UsageError{"the current directory cannot be read; give --dir"};
        }
    }
    return options;
}

} // namespace shibei::cli
