#include "engine/item_folder.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/files.h"
#include "engine/native_path.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::engine {

namespace {

// item.json is a few kilobytes; one that is larger is no record of ours.
constexpr std::size_t MaxRecordBytes = std::size_t{16} * 1024 * 1024;
// Past this many variants of one name the last is taken whatever it holds.
constexpr int MaxVariants = 1000;

std::string utf8Of(const text::Text& text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::optional<std::uint32_t> hexQuad(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// The JSON string that begins at `at` (its opening quote), decoded to UTF-8.
std::optional<std::string> jsonStringAt(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) {
            break;
        }
        switch (text[i]) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            auto code = hexQuad(text, i + 1);
            if (!code) {
                return std::nullopt;
            }
            i += 4;
            if (*code >= 0xD800 && *code < 0xDC00 && i + 2 < text.size() && text[i + 1] == '\\' &&
                text[i + 2] == 'u') {
                const auto low = hexQuad(text, i + 3);
                if (low && *low >= 0xDC00 && *low < 0xE000) {
                    code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    i += 6;
                }
            }
            appendUtf8(out, *code);
            break;
        }
        default:
            out += text[i]; // \" \\ \/
        }
    }
    return std::nullopt;
}

// The string value of the first `"key":` in the text; the record's own keys come before its
// lists of files.
std::optional<std::string> valueOf(std::string_view text, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    std::size_t at = text.find(quoted);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    at += quoted.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                                text[at] == '\r' || text[at] == ':')) {
        ++at;
    }
    return jsonStringAt(text, at);
}

bool isFolderEntry(const text::Text& path) {
    const auto native = nativePathOf(path);
    return native && platform::isFolder(*native);
}

// Whether the folder may take the item: missing, or a folder with no record, or this item's.
bool folderIsFree(const text::Text& folder, const std::string& address, const std::string& id) {
    if (!fileExists(folder)) {
        return true;
    }
    if (!isFolderEntry(folder)) {
        return false;
    }
    const text::Text record =
        text::concatText({folder, text::Text(1, FolderSeparator), "item.json"});
    if (!fileExists(record)) {
        return true;
    }
    const auto bytes = readWholeFile(record, MaxRecordBytes);
    const auto named = bytes ? recordedItemOf(*bytes) : std::nullopt;
    if (!named) {
        return false;
    }
    return id.empty() ? named->address == address : named->id == id;
}

} // namespace

std::optional<RecordedItem> recordedItemOf(const text::Bytes& record) {
    const std::string_view text(record.data(), record.size());
    auto address = valueOf(text, "address");
    if (!address) {
        return std::nullopt;
    }
    return RecordedItem{std::move(*address), valueOf(text, "id").value_or(std::string())};
}

text::Text claimItemFolder(const text::Text& jobFolder, const text::Text& planned,
                           const text::Text& address, const text::Text& id) {
    const std::string addressText = utf8Of(address);
    const std::string idText = utf8Of(id);
    text::Text name = planned;
    for (int variant = 2; variant <= MaxVariants; ++variant) {
        if (folderIsFree(text::concatText({jobFolder, name}), addressText, idText)) {
            break;
        }
        name = text::concatText({planned, " (", std::to_string(variant), ")"});
    }
    return name;
}

void removeEmptyFolders(const std::vector<text::Text>& folders) {
    for (const text::Text& folder : folders) {
        const auto native = nativePathOf(folder);
        if (!native) {
            continue;
        }
        // remove takes a folder only when it is empty; a link is never followed.
        std::error_code error;
        const std::filesystem::path path = platform::filesystemPath(*native);
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
            std::filesystem::remove(path, error);
        }
    }
}

} // namespace shibei::engine
