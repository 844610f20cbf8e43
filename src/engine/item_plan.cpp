#include "engine/item_plan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/files.h"
#include "engine/item_id.h"
#include "platform/platform.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::engine {

namespace {

// The order in which the roles are saved and listed.
constexpr std::array<ImageGroup, 7> RoleOrder = {
    ImageGroup::Main,   ImageGroup::Colour, ImageGroup::Description, ImageGroup::Video,
    ImageGroup::Poster, ImageGroup::Other,  ImageGroup::OtherItems};

std::string utf8Of(const text::Text& text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

text::Text gbOf(std::string_view utf8) {
    return text::utf8ToGb18030(utf8).value_or(text::Text(utf8));
}

// The length of the UTF-8 sequence that begins with lead (the input is valid UTF-8).
std::size_t sequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

bool refusedCharacter(std::string_view character) {
    if (character.size() == 1) {
        const auto byte = static_cast<unsigned char>(character[0]);
        return byte == 0x7F || platform::refusedByWindows(character[0]);
    }
    // C1 controls, U+0080 to U+009F.
    return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
           static_cast<unsigned char>(character[1]) < 0xA0;
}

// Bidirectional controls (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and zero-width
// characters (U+200B to U+200D, U+2060, U+FEFF): nothing to see, so nothing to keep.
bool invisibleCharacter(std::string_view character) {
    if (character.size() != 3) {
        return false;
    }
    const auto first = static_cast<unsigned char>(character[0]);
    const auto second = static_cast<unsigned char>(character[1]);
    const auto third = static_cast<unsigned char>(character[2]);
    if (first == 0xEF) {
        return second == 0xBB && third == 0xBF;
    }
    if (first != 0xE2) {
        return false;
    }
    if (second == 0x80) {
        return (third >= 0x8B && third <= 0x8F) || (third >= 0xAA && third <= 0xAE);
    }
    return second == 0x81 && (third == 0xA0 || (third >= 0xA6 && third <= 0xA9));
}

void trimEnd(std::string& name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
}

std::string numbered(std::size_t number, std::size_t count) {
    std::string digits = std::to_string(number);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// Under the minimum on a side: by the picture's own size where the page loaded it at full size,
// else by the size it was shown at. A gallery or colour picture is shown as a thumbnail by
// design, so without its own size it is never too small.
bool tooSmall(const RenderedLink& link, int minSize) {
    if (minSize <= 0 || link.group == ImageGroup::Video) {
        return false;
    }
    if (link.naturalWidth > 0 && link.naturalHeight > 0) {
        return link.naturalWidth < minSize || link.naturalHeight < minSize;
    }
    if (link.group == ImageGroup::Main || link.group == ImageGroup::Colour ||
        (link.width == 0 && link.height == 0)) {
        return false;
    }
    return link.width < minSize || link.height < minSize;
}

// The name of a colour's file after its number: its colours' names, each once, joined.
std::string colourNames(const RenderedLink& link) {
    std::vector<std::string> seen;
    std::string names;
    for (const text::Text& colour : link.colours) {
        std::string name = utf8Of(cleanName(colour, 40));
        if (name.empty() || std::find(seen.begin(), seen.end(), name) != seen.end()) {
            continue;
        }
        names += names.empty() ? name : "\xE3\x80\x81" + name; // "、"
        seen.push_back(std::move(name));
    }
    return names;
}

// The name that a role's files have in place of a number (UTF-8): the video's and its poster's;
// empty for the numbered roles.
std::string_view namedFileOf(ImageGroup role) {
    switch (role) {
    case ImageGroup::Video:
        return "\xE4\xB8\xBB\xE5\x9B\xBE\xE8\xA7\x86\xE9\xA2\x91"; // 主图视频
    case ImageGroup::Poster:
        return "\xE5\xB0\x81\xE9\x9D\xA2"; // 封面
    default:
        return {};
    }
}

// Why the command line leaves a link out, or nullopt to save it.
std::optional<LeftOutReason> leftOutByRules(const RenderedLink& link, const ItemOptions& options) {
    if (link.group == ImageGroup::OtherItems && !options.others) {
        return LeftOutReason::OtherItem;
    }
    if (link.logo) {
        return LeftOutReason::Logo;
    }
    if (link.furniture) {
        return LeftOutReason::Furniture;
    }
    if (tooSmall(link, options.minSize)) {
        return LeftOutReason::TooSmall;
    }
    return std::nullopt;
}

// The last piece of an address's path: a query or fragment never names a file.
text::Text pathNameOf(const text::Text& address) {
    const std::size_t end = std::min(address.find('?'), address.find('#'));
    const text::Text path = address.substr(0, std::min(end, address.size()));
    return fileNameOf(path).value_or(text::Text());
}

bool hasImageExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string extension(name.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 9> Known = {".jpg", ".jpeg", ".png",  ".gif", ".webp",
                                                       ".bmp", ".avif", ".heic", ".mp4"};
    return std::find(Known.begin(), Known.end(), extension) != Known.end();
}

// The folder a saved picture goes to: its group's, but furniture that was chosen all the same
// (a logo, a spacer) is none of the item's roles and goes to 其他.
ImageGroup roleOf(const RenderedLink& link) {
    if (link.furniture && link.group != ImageGroup::OtherItems) {
        return ImageGroup::Other;
    }
    return link.group;
}

} // namespace

text::Text roleFolder(ImageGroup group) {
    switch (group) {
    case ImageGroup::Main:
        return gbOf("\xE4\xB8\xBB\xE5\x9B\xBE"); // 主图
    case ImageGroup::Colour:
        return gbOf("\xE9\xA2\x9C\xE8\x89\xB2"); // 颜色
    case ImageGroup::Description:
        return gbOf("\xE8\xAF\xA6\xE6\x83\x85"); // 详情
    case ImageGroup::Video:
    case ImageGroup::Poster:
        return gbOf("\xE8\xA7\x86\xE9\xA2\x91"); // 视频
    case ImageGroup::OtherItems:
        return gbOf("\xE5\x85\xB6\xE4\xBB\x96\xE5\x95\x86\xE5\x93\x81"); // 其他商品
    case ImageGroup::Other:
        break;
    }
    return gbOf("\xE5\x85\xB6\xE4\xBB\x96"); // 其他
}

text::Text cleanName(const text::Text& name, std::size_t maxBytes) {
    const std::string utf8 = utf8Of(name);
    std::string cleaned;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length =
            std::min(sequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const std::string_view character(utf8.data() + at, length);
        at += length;
        if (invisibleCharacter(character)) {
            continue;
        }
        const bool space = character == " " || refusedCharacter(character);
        if (space) {
            if (!cleaned.empty() && cleaned.back() != ' ') {
                cleaned.push_back(' ');
            }
            continue;
        }
        if (cleaned.size() + length > maxBytes) {
            break;
        }
        cleaned.append(character);
    }
    trimEnd(cleaned);
    if (platform::isWindowsDeviceName(cleaned)) {
        cleaned.insert(0, "_");
    }
    return gbOf(cleaned);
}

std::string addressCode(const text::Text& address) {
    const std::string_view hashed = std::string_view(address).substr(0, address.find('#'));
    std::uint32_t hash = 2166136261u;
    for (const char byte : hashed) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
    return digits;
}

text::Text itemFolderName(const text::Text& id, const text::Text& title,
                          const text::Text& address) {
    text::Text joined = id;
    if (!id.empty() && !title.empty()) {
        joined += ' ';
    }
    joined += title;
    // A marketplace title runs to 30 characters, 90 bytes of UTF-8: the id and the whole title
    // fit, well within a file name's 255 bytes.
    constexpr std::size_t FolderNameBytes = 160;
    const std::string code =
        id.empty() && !address.empty() ? " [" + addressCode(address) + "]" : "";
    text::Text name = cleanName(joined, FolderNameBytes - code.size());
    return (name.empty() ? text::Text("item") : name) + code;
}

text::Text itemFolderNameOf(const RenderedItem& item) {
    return itemFolderName(item.id.empty() ? itemIdOf(item.address) : item.id, item.title,
                          item.address);
}

text::Text roleFileName(const RenderedLink& link, ImageGroup role, std::size_t number,
                        std::size_t count) {
    if (const std::string_view base = namedFileOf(role); !base.empty()) {
        return gbOf(number > 1 ? std::string(base) + "-" + std::to_string(number)
                               : std::string(base));
    }
    std::string name = numbered(number, count);
    if (role == ImageGroup::Colour) {
        const std::string colours = colourNames(link);
        if (!colours.empty()) {
            name = utf8Of(cleanName(gbOf(name + " " + colours)));
        }
    }
    return gbOf(name);
}

std::optional<std::size_t> roleNumberOf(ImageGroup role, const text::Text& name) {
    std::string_view rest = name;
    std::size_t number = 1;
    if (const std::string_view base = namedFileOf(role); !base.empty()) {
        const text::Text gbBase = gbOf(base);
        if (!rest.starts_with(gbBase)) {
            return std::nullopt;
        }
        rest.remove_prefix(gbBase.size());
        if (!rest.starts_with('-')) {
            return rest.empty() || rest.front() == '.' ? std::optional(number) : std::nullopt;
        }
        rest.remove_prefix(1);
    }
    // A name of more digits than any folder holds pictures is no number of ours.
    constexpr std::size_t MaxDigits = 9;
    std::size_t digits = 0;
    number = 0;
    while (digits < rest.size() && digits <= MaxDigits && rest[digits] >= '0' &&
           rest[digits] <= '9') {
        number = number * 10 + static_cast<std::size_t>(rest[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits > MaxDigits || number == 0) {
        return std::nullopt;
    }
    rest.remove_prefix(digits);
    if (!rest.empty() && rest.front() != '.' && rest.front() != ' ') {
        return std::nullopt;
    }
    return number;
}

ItemPlan planItem(const RenderedItem& item, const ItemOptions& options,
                  const std::vector<bool>* chosen) {
    ItemPlan plan;
    std::vector<std::size_t> saved; // links to save, in page order
    for (std::size_t i = 0; i < item.links.size(); ++i) {
        const RenderedLink& link = item.links[i];
        if (link.address.empty()) {
            continue;
        }
        if (chosen != nullptr) {
            if (i >= chosen->size() || !(*chosen)[i]) {
                plan.leftOut.push_back({i, tooSmall(link, options.minSize)
                                               ? LeftOutReason::TooSmall
                                               : LeftOutReason::NotChosen});
                continue;
            }
        } else if (const auto reason = leftOutByRules(link, options)) {
            plan.leftOut.push_back({i, *reason});
            continue;
        }
        saved.push_back(i);
    }

    if (options.layout == Layout::Flat) {
        for (const std::size_t i : saved) {
            const text::Text name = pathNameOf(item.links[i].address);
            // A name without an image extension gets the one of its bytes.
            plan.files.push_back(
                {i, name, !name.empty() && !hasImageExtension(name), roleOf(item.links[i])});
        }
        return plan;
    }

    plan.folder = itemFolderNameOf(item);
    for (const ImageGroup role : RoleOrder) {
        std::vector<std::size_t> inRole;
        for (const std::size_t i : saved) {
            if (roleOf(item.links[i]) == role) {
                inRole.push_back(i);
            }
        }
        const text::Text folder = text::concatText({plan.folder, "/", roleFolder(role), "/"});
        for (std::size_t n = 0; n < inRole.size(); ++n) {
            plan.files.push_back(
                {inRole[n],
                 text::concatText(
                     {folder, roleFileName(item.links[inRole[n]], role, n + 1, inRole.size())}),
                 true, role, n + 1, inRole.size()});
        }
    }
    return plan;
}

} // namespace shibei::engine
