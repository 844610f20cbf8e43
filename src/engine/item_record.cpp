/*
 * Reads and writes an item folder's item.json. Reading goes readRecord → recordedItemOf, which
 * walks the text with a small JSON reader of its own (readObject, readArray, readString,
 * skipValue); each of these takes a position and returns the position after what it read, or
 * Broken, which flows up so a single break anywhere rejects the whole record. Each file entry also
 * keeps its raw JSON text, so a later run can copy it back unchanged. Writing goes recordText →
 * writeRecord: the first builds the whole text in a fixed member order, and the second writes it
 * only when it differs from the file on disk by more than its time line.
 */
#include "engine/item_record.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/files.h"
#include "engine/image_fetch.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::engine {

namespace {

// item.json is a few kilobytes; one that is larger is no record of ours, and is written anew.
constexpr std::size_t MaxRecordBytes = std::size_t{16} * 1024 * 1024;
// The exact prefix, with its two-space indent, that recordText writes before the time and that
// withoutTime looks for; if either side changes it alone, every run would count as a change and
// rewrite the file.
constexpr std::string_view TimeKey = "  \"time\": ";
// Our records nest three deep; a deeper text is no record of ours.
constexpr int MaxDepth = 16;

// GB18030 text as UTF-8 for JSON; when the bytes are no GB18030, the result is escapeNonUtf8's
// form of them instead.
std::string utf8Of(std::string_view text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

// --- Reading: a JSON reader just large enough for the record's own shape. Each function takes
// the position of what it reads and gives the position after it, npos when the text breaks.

constexpr std::size_t Broken = std::string_view::npos;

// Only the four JSON space characters are skipped. A Broken (npos) position comes back unchanged,
// because it is never below the size, so callers can chain skipSpace over a failed read and still
// catch the break with their own `at >= size` test.
std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    return at;
}

// Encodes one code point in 1 to 4 bytes by its range; e.g. 0x4E2D gives E4 B8 AD (0xE0|0x4,
// 0x80|0x38, 0x80|0x2D).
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

// The four hex digits at `at`, in either case, as a value: "00e9" gives 0xE9. The result is
// nullopt when fewer than four characters remain or any of them is not hex.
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

// The JSON string at `at` (its opening quote), decoded to UTF-8 into out when given.
std::size_t readString(std::string_view text, std::size_t at, std::string* out) {
    // A string with no closing quote, including one that ends just after a backslash, gives
    // Broken. When out is null the string is only skipped.
    if (at >= text.size() || text[at] != '"') {
        return Broken;
    }
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            return i + 1;
        }
        if (c != '\\') {
            if (out != nullptr) {
                *out += c;
            }
            continue;
        }
        if (++i >= text.size()) {
            break;
        }
        char plain = text[i];
        switch (text[i]) {
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            auto code = hexQuad(text, i + 1);
            if (!code) {
                return Broken;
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
            if (out != nullptr) {
                appendUtf8(*out, *code);
            }
            continue;
        }
        default: // \" \\ \/
            break;
        }
        if (out != nullptr) {
            *out += plain;
        }
    }
    return Broken;
}

// Declared ahead because readObject and readArray call back into it through skipValue's lambdas.
std::size_t skipValue(std::string_view text, std::size_t at, int depth);

// The members of the object at `at`: onMember(key, position of its value) gives the position
// after the value, or Broken.
template <typename OnMember>
std::size_t readObject(std::string_view text, std::size_t at, int depth, OnMember onMember) {
    // The depth test limits recursion: nesting past MaxDepth returns Broken instead of going
    // deeper.
    if (at >= text.size() || text[at] != '{' || depth > MaxDepth) {
        return Broken;
    }
    at = skipSpace(text, at + 1);
    if (at < text.size() && text[at] == '}') {
        return at + 1;
    }
    while (at < text.size()) {
        std::string key;
        // A key that is not a string gives Broken from readString, which skipSpace passes on and
        // the ':' test then rejects.
        at = skipSpace(text, readString(text, at, &key));
        if (at >= text.size() || text[at] != ':') {
            return Broken;
        }
        // The callback both reads the value and says where it ends; a Broken result is caught by
        // the size test just below.
        at = onMember(key, skipSpace(text, at + 1));
        at = skipSpace(text, at);
        if (at >= text.size()) {
            return Broken;
        }
        if (text[at] == '}') {
            return at + 1;
        }
        if (text[at] != ',') {
            return Broken;
        }
        at = skipSpace(text, at + 1);
    }
    return Broken;
}

// The elements of the array at `at`: onElement(position) gives the position after it.
template <typename OnElement>
std::size_t readArray(std::string_view text, std::size_t at, int depth, OnElement onElement) {
    if (at >= text.size() || text[at] != '[' || depth > MaxDepth) {
        return Broken;
    }
    at = skipSpace(text, at + 1);
    if (at < text.size() && text[at] == ']') {
        return at + 1;
    }
    while (at < text.size()) {
        at = skipSpace(text, onElement(at));
        if (at >= text.size()) {
            return Broken;
        }
        if (text[at] == ']') {
            return at + 1;
        }
        if (text[at] != ',') {
            return Broken;
        }
        at = skipSpace(text, at + 1);
    }
    return Broken;
}

// Each object or array level adds one to depth, so MaxDepth counts nesting from the caller's
// starting depth.
std::size_t skipValue(std::string_view text, std::size_t at, int depth) {
    if (at >= text.size()) {
        return Broken;
    }
    switch (text[at]) {
    case '"':
        return readString(text, at, nullptr);
    case '{':
        return readObject(text, at, depth + 1, [&](const std::string&, std::size_t value) {
            return skipValue(text, value, depth + 1);
        });
    case '[':
        return readArray(text, at, depth + 1,
                         [&](std::size_t element) { return skipValue(text, element, depth + 1); });
    default:
        break;
    }
    // A number, true, false or null.
    const std::size_t end = text.find_first_of(",}] \t\r\n", at);
    // A scalar runs up to the next delimiter. An empty one, or one that runs to the end of the
    // text (npos), is Broken. Its word is not checked here; callers that need the value parse it
    // themselves.
    return end == at ? Broken : end;
}

// A string member's value, or Broken when the value is something else.
std::size_t readStringMember(std::string_view text, std::size_t at, std::string& out) {
    // A value of any other type is Broken here rather than skipped, which fails the whole record.
    return at < text.size() && text[at] == '"' ? readString(text, at, &out) : Broken;
}

// Plain decimal digits only: "", "-1", "+1", "12x", or a value past 64 bits (out of range) all
// give nullopt.
std::optional<std::uint64_t> wholeNumberOf(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// A path of one role folder and one name in it, as this program writes them.
std::optional<text::Text> recordedPathOf(const std::string& utf8) {
    // Exactly one '/', no backslash or NUL, and neither piece empty, "." or "..": "主图/01.jpg"
    // passes; "a/b/c", "../x" and "/x" do not. A recorded path can thus name only an entry one
    // folder below the item folder. The result is also nullopt when the UTF-8 does not convert to
    // GB18030.
    const std::size_t slash = utf8.find('/');
    if (slash == std::string::npos || utf8.find('/', slash + 1) != std::string::npos ||
        utf8.find('\\') != std::string::npos || utf8.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    for (const std::string_view piece :
         {std::string_view(utf8).substr(0, slash), std::string_view(utf8).substr(slash + 1)}) {
        if (piece.empty() || piece == "." || piece == "..") {
            return std::nullopt;
        }
    }
    return text::utf8ToGb18030(utf8);
}

// Reads one files entry; keys it does not know are skipped. The entry is kept only when its path
// passes recordedPathOf and it has a sha256.
std::size_t readFileEntry(std::string_view text, std::size_t at, int depth,
                          std::vector<RecordedFile>& files) {
    RecordedFile file;
    std::string path;
    const std::size_t end =
        readObject(text, at, depth, [&](const std::string& key, std::size_t value) {
            if (key == "path") {
                return readStringMember(text, value, path);
            }
            if (key == "source") {
                return readStringMember(text, value, file.source);
            }
            if (key == "sha256") {
                return readStringMember(text, value, file.sha256);
            }
            if (key == "role") {
                return readStringMember(text, value, file.role);
            }
            if (key == "bytes") {
                const std::size_t end = skipValue(text, value, depth);
                // A "bytes" value that is not a whole number leaves bytes as nullopt without
                // breaking the entry. After a Broken skip the substring is empty, so nothing is
                // parsed from it.
                file.bytes = wholeNumberOf(text.substr(value, end == Broken ? 0 : end - value));
                return end;
            }
            return skipValue(text, value, depth);
        });
    if (end == Broken) {
        return Broken;
    }
    // An entry that fails here is dropped on its own; the rest of the record still reads.
    if (auto relative = recordedPathOf(path); relative && !file.sha256.empty()) {
        file.path = std::move(*relative);
        // The object's exact text, from its '{' to just past its '}', which recordText copies back
        // for kept files.
        file.entry = std::string(text.substr(at, end - at));
        files.push_back(std::move(file));
    }
    return end;
}

// --- Writing.

// A JSON string of valid UTF-8.
std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char Digits[] = "0123456789abcdef";
            out += "\\u00";
            out += Digits[byte >> 4];
            out += Digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonText(const text::Text& text) {
    return jsonString(utf8Of(text));
}

// The role word written into each entry; Other, and any value the switch does not list, gives
// "other".
const char* roleName(ImageGroup group) {
    switch (group) {
    case ImageGroup::Main:
        return "main";
    case ImageGroup::Colour:
        return "colour";
    case ImageGroup::Description:
        return "description";
    case ImageGroup::Video:
        return "video";
    case ImageGroup::Poster:
        return "poster";
    case ImageGroup::OtherItems:
        return "other item";
    case ImageGroup::Other:
        break;
    }
    return "other";
}

const char* reasonName(LeftOutReason reason) {
    switch (reason) {
    case LeftOutReason::OtherItem:
        return "other item";
    case LeftOutReason::Logo:
        return "logo";
    case LeftOutReason::Furniture:
        return "furniture";
    case LeftOutReason::TooSmall:
        return "too small";
    case LeftOutReason::NotChosen:
        break;
    }
    return "not chosen";
}

// The current UTC time to the second, in the form YYYY-MM-DDTHH:MM:SSZ.
std::string utcNow() {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// Bytes, width and height (where the bytes tell them) and sha256, as each entry of files ends.
std::string fileFacts(std::uint64_t bytes, const std::optional<ImageSize>& size,
                      const std::string& sha256) {
    // Ends the entry with its closing '}', so callers pass the entry's beginning still open. Width
    // and height appear only when the size is known.
    std::string facts = ", \"bytes\": " + std::to_string(bytes);
    if (size) {
        facts += ", \"width\": " + std::to_string(size->width) +
                 ", \"height\": " + std::to_string(size->height);
    }
    return facts + ", \"sha256\": " + jsonString(sha256) + "}";
}

// One entry more in a list of the record.
void addEntry(std::string& list, const std::string& entry) {
    // The first entry is preceded by a newline and indent, the later ones by a comma too; a list
    // with no entries stays empty.
    list += list.empty() ? "\n    " : ",\n    ";
    list += entry;
}

// With an empty list this gives `  "key": [],` plus a newline. last drops the comma for the
// object's final member.
std::string listed(const char* key, const std::string& list, bool last = false) {
    return std::string("  \"") + key + "\": [" + list + (list.empty() ? "" : "\n  ") + "]" +
           (last ? "\n" : ",\n");
}

// The text without its time line.
std::string withoutTime(std::string_view json) {
    // Removes the time line from TimeKey through its newline; a text without it comes back whole.
    const std::size_t at = json.find(TimeKey);
    if (at == std::string_view::npos) {
        return std::string(json);
    }
    const std::size_t end = json.find('\n', at);
    return std::string(json.substr(0, at)) +
           std::string(end == std::string_view::npos ? "" : json.substr(end + 1));
}

} // namespace

text::Text resplit(text::Text path, char from, char to) {
    std::replace(path.begin(), path.end(), from, to);
    return path;
}

// Top level is depth 1, its arrays depth 2 and their entries depth 3. A record without an
// "address" member gives nullopt even if it parses. For "failed" only the entries are counted.
std::optional<RecordedItem> recordedItemOf(std::string_view record) {
    RecordedItem item;
    bool named = false;
    const std::size_t end =
        readObject(record, skipSpace(record, 0), 1, [&](const std::string& key, std::size_t value) {
            if (key == "address") {
                named = true;
                return readStringMember(record, value, item.address);
            }
            if (key == "id") {
                return readStringMember(record, value, item.id);
            }
            if (key == "title") {
                return readStringMember(record, value, item.title);
            }
            if (key == "price") {
                return readStringMember(record, value, item.price);
            }
            if (key == "complete") {
                const std::size_t end = skipValue(record, value, 1);
                const std::string_view word = record.substr(value, end == Broken ? 0 : end - value);
                // Only the bare words true and false set complete; anything else leaves it
                // nullopt.
                item.complete = word == "true"    ? std::optional<bool>(true)
                                : word == "false" ? std::optional<bool>(false)
                                                  : std::nullopt;
                return end;
            }
            if (key == "failed") {
                return readArray(record, value, 2, [&](std::size_t element) {
                    ++item.failed;
                    return skipValue(record, element, 2);
                });
            }
            if (key == "files") {
                return readArray(record, value, 2, [&](std::size_t element) {
                    return readFileEntry(record, element, 3, item.files);
                });
            }
            return skipValue(record, value, 1);
        });
    if (end == Broken || !named) {
        return std::nullopt;
    }
    return item;
}

// nullopt when no bytes could be read, as well as when they do not parse as a record.
std::optional<RecordedItem> readRecord(const text::Text& itemFolder) {
    const auto bytes = readWholeFile(text::concatText({itemFolder, RecordName}), MaxRecordBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return recordedItemOf(std::string_view(bytes->data(), bytes->size()));
}

// The members come in a fixed order, and price is left out when it is empty. The time line comes
// from TimeKey so that writeRecord can ignore it.
std::string recordText(const RecordContent& content) {
    const RenderedItem& item = content.item;
    std::string json = "{\n";
    json += "  \"address\": " + jsonText(item.address) + ",\n";
    json += "  \"id\": " + jsonText(content.id) + ",\n";
    json += "  \"title\": " + jsonText(item.title) + ",\n";
    if (!item.price.empty()) {
        json += "  \"price\": " + jsonText(item.price) + ",\n";
    }
    json += std::string(TimeKey) + jsonString(utcNow()) + ",\n";
    // A later run of the same item leaves a complete folder be without showing its page; a
    // picture that failed, or one that a stopped job never came to, sends it back: a stopped
    // run's folder says it is not whole, so that nobody takes it for the item.
    const bool complete = !content.saved.stopped &&
                          content.saved.files.size() == content.plan.files.size() &&
                          std::none_of(content.saved.files.begin(), content.saved.files.end(),
                                       [](const ItemFile& file) { return file.path.empty(); });
    json += std::string("  \"complete\": ") + (complete ? "true" : "false") + ",\n";
    std::string colours;
    for (const text::Text& colour : item.colourNamesWithoutPicture) {
        addEntry(colours, jsonText(colour));
    }
    json += listed("colours_without_picture", colours);
    std::string files;
    std::string failed;
    // Saved paths begin with the saved folder. Cutting that prefix and turning separators into '/'
    // gives paths like "主图/01.jpg", which recordedPathOf accepts on the next read; std::min keeps
    // a path shorter than the folder from cutting past its end.
    const std::size_t folderLength = content.saved.folder.size();
    for (const ItemFile& file : content.saved.files) {
        const PlannedFile& planned = content.plan.files[file.planned];
        const RenderedLink& link = item.links[planned.link];
        // An empty path marks a picture that was not saved: it is listed under failed with its
        // outcome.
        if (file.path.empty()) {
            addEntry(failed, "{\"source\": " + jsonText(link.address) +
                                 ", \"reason\": " + jsonString(failureText(file.outcome)) + "}");
            continue;
        }
        const text::Text relative = resplit(
            file.path.substr(std::min(folderLength, file.path.size())), FolderSeparator, '/');
        std::string entry = "{\"path\": " + jsonText(relative) +
                            ", \"role\": " + jsonString(roleName(planned.role)) +
                            ", \"role_from\": " + jsonString(link.roleFromData ? "data" : "page");
        if (planned.role == ImageGroup::Colour) {
            entry += ", \"colours\": [";
            for (std::size_t i = 0; i < link.colours.size(); ++i) {
                entry += (i > 0 ? ", " : "") + jsonText(link.colours[i]);
            }
            entry += "]";
        }
        addEntry(files, entry + ", \"source\": " + jsonText(link.address) +
                            fileFacts(file.bytes, file.size, file.sha256));
    }
    // Files of the earlier record that this plan did not take over go back in with their original
    // text.
    for (const RecordedFile& file : content.kept) {
        addEntry(files, file.entry);
    }
    for (const ExtraItemFile& file : content.extra) {
        addEntry(files, "{\"path\": " + jsonText(resplit(file.path, FolderSeparator, '/')) +
                            ", \"role\": " + jsonString(file.role) +
                            fileFacts(file.bytes, file.size, file.sha256));
    }
    std::string leftOut;
    for (const LeftOutPicture& left : content.plan.leftOut) {
        const text::Text& source = item.links[left.link].address;
        // A file of an earlier run that stands for it: the folder holds it after all.
        const bool standing =
            std::any_of(content.kept.begin(), content.kept.end(),
                        [&](const RecordedFile& kept) { return kept.source == utf8Of(source); });
        if (!standing) {
            addEntry(leftOut, "{\"source\": " + jsonText(source) +
                                  ", \"reason\": " + jsonString(reasonName(left.reason)) + "}");
        }
    }
    json += listed("files", files);
    json += listed("failed", failed);
    json += listed("left_out", leftOut, true);
    return json + "}\n";
}

// Returns an empty string both after writing and when the text on disk differs only in its time
// line; that second case leaves the file untouched. Otherwise it returns the write's failure text.
std::string writeRecord(const text::Text& itemFolder, const std::string& json) {
    const text::Text path = text::concatText({itemFolder, RecordName});
    if (const auto there = readWholeFile(path, MaxRecordBytes)) {
        if (withoutTime(std::string_view(there->data(), there->size())) == withoutTime(json)) {
            return {};
        }
    }
    const WriteResult written = writeWholeFile(path, text::Bytes(json.begin(), json.end()));
    return written ? std::string() : failureText(Outcome::failed(failureOfWrite(written.error)));
}

} // namespace shibei::engine
