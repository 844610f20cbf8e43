#include "engine/item_job.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "engine/files.h"
#include "engine/image_fetch.h"
#include "engine/item_folder.h"
#include "engine/item_id.h"
#include "engine/link_saver.h"
#include "engine/stale_temporaries.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::engine {

namespace {

// item.json is read back only to compare it; a larger one is written anew.
constexpr std::size_t MaxRecordBytes = std::size_t{16} * 1024 * 1024;
constexpr std::string_view RecordName = "item.json";
constexpr std::string_view TimeKey = "  \"time\": ";

std::string utf8Of(std::string_view text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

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
    std::string facts = ", \"bytes\": " + std::to_string(bytes);
    if (size) {
        facts += ", \"width\": " + std::to_string(size->width) +
                 ", \"height\": " + std::to_string(size->height);
    }
    return facts + ", \"sha256\": " + jsonString(sha256) + "}";
}

// The path with each `from` between its folders turned into `to`.
text::Text resplit(text::Text path, char from, char to) {
    std::replace(path.begin(), path.end(), from, to);
    return path;
}

// The record's text, one value a line where it matters: the time stands on a line of its own so
// that a run that changed nothing can tell.
std::string recordText(const RenderedItem& item, const ItemPlan& plan, const ItemSaved& saved,
                       const std::vector<ExtraItemFile>& extra, const text::Text& id,
                       std::size_t folderLength) {
    std::string json = "{\n";
    json += "  \"address\": " + jsonText(item.address) + ",\n";
    json += "  \"id\": " + jsonText(id) + ",\n";
    json += "  \"title\": " + jsonText(item.title) + ",\n";
    json += std::string(TimeKey) + jsonString(utcNow()) + ",\n";
    std::string files;
    std::string failed;
    for (const ItemFile& file : saved.files) {
        const PlannedFile& planned = plan.files[file.planned];
        const RenderedLink& link = item.links[planned.link];
        if (file.path.empty()) {
            failed += failed.empty() ? "\n" : ",\n";
            failed += "    {\"source\": " + jsonText(link.address) +
                      ", \"reason\": " + jsonString(failureText(file.outcome)) + "}";
            continue;
        }
        const text::Text relative = resplit(
            file.path.substr(std::min(folderLength, file.path.size())), FolderSeparator, '/');
        files += files.empty() ? "\n" : ",\n";
        files += "    {\"path\": " + jsonText(relative) +
                 ", \"role\": " + jsonString(roleName(planned.role)) +
                 ", \"role_from\": " + jsonString(link.roleFromData ? "data" : "page");
        if (planned.role == ImageGroup::Colour) {
            files += ", \"colours\": [";
            for (std::size_t i = 0; i < link.colours.size(); ++i) {
                files += (i > 0 ? ", " : "") + jsonText(link.colours[i]);
            }
            files += "]";
        }
        files += ", \"source\": " + jsonText(link.address) +
                 fileFacts(file.bytes, file.size, file.sha256);
    }
    for (const ExtraItemFile& file : extra) {
        files += files.empty() ? "\n" : ",\n";
        files += "    {\"path\": " + jsonText(resplit(file.path, FolderSeparator, '/')) +
                 ", \"role\": " + jsonString(file.role) +
                 fileFacts(file.bytes, file.size, file.sha256);
    }
    std::string leftOut;
    for (const LeftOutPicture& left : plan.leftOut) {
        leftOut += leftOut.empty() ? "\n" : ",\n";
        leftOut += "    {\"source\": " + jsonText(item.links[left.link].address) +
                   ", \"reason\": " + jsonString(reasonName(left.reason)) + "}";
    }
    json += "  \"files\": [" + files + (files.empty() ? "" : "\n  ") + "],\n";
    json += "  \"failed\": [" + failed + (failed.empty() ? "" : "\n  ") + "],\n";
    json += "  \"left_out\": [" + leftOut + (leftOut.empty() ? "" : "\n  ") + "]\n";
    return json + "}\n";
}

// The text without its time line.
std::string withoutTime(std::string_view json) {
    const std::size_t at = json.find(TimeKey);
    if (at == std::string_view::npos) {
        return std::string(json);
    }
    const std::size_t end = json.find('\n', at);
    return std::string(json.substr(0, at)) +
           std::string(end == std::string_view::npos ? "" : json.substr(end + 1));
}

// Writes the record, unless the one there says the same but for its time: a run that found
// everything in place changes nothing in the folder. Gives why it could not be written.
std::string writeRecord(const text::Text& path, const std::string& json) {
    if (const auto there = readWholeFile(path, MaxRecordBytes)) {
        if (withoutTime(std::string_view(there->data(), there->size())) == withoutTime(json)) {
            return {};
        }
    }
    const WriteResult written = writeWholeFile(path, text::Bytes(json.begin(), json.end()));
    return written ? std::string() : failureText(Outcome::failed(failureOfWrite(written.error)));
}

// The role folders of the plan's files (whole paths; itemFolder ends in its separator), each
// once, then the item folder: the folders that may stand empty once the pictures failed.
std::vector<text::Text> plannedFolders(const ItemPlan& plan, const text::Text& itemFolder) {
    std::vector<text::Text> folders;
    for (const PlannedFile& file : plan.files) {
        const text::Text role = text::concatText({itemFolder, roleFolder(file.role)});
        if (std::find(folders.begin(), folders.end(), role) == folders.end()) {
            folders.push_back(role);
        }
    }
    // Without its separator: a link of the item folder's name is then never followed.
    folders.push_back(itemFolder.substr(0, itemFolder.size() - 1));
    return folders;
}

} // namespace

std::optional<ExtraItemFile> extraItemFileAt(const ItemSaved& saved, const text::Text& relative,
                                             std::string role) {
    const auto record =
        recordOfFile(text::concatText({saved.folder, resplit(relative, '/', FolderSeparator)}));
    if (!record) {
        return std::nullopt;
    }
    return ExtraItemFile{relative, std::move(role), record->bytes, record->sha256, record->size};
}

ItemSaved itemJob(JobView& view, const RenderedItem& item, const ItemPlan& plan,
                  const net::FetchExtras& extras, const ExtraItemFiles& extraFiles) {
    // As the browser sent it: a referer never carries the page's fragment. It outlives the
    // saver's transfers.
    net::FetchExtras sent = extras;
    sent.referer = sent.referer.substr(0, sent.referer.find('#'));

    LinkSaver saver(view, JobKind::Page);
    saver.keepRecords();
    view.jobStarted(saver.job(), JobKind::Page);
    view.progressMoved(saver.job(), 0);
    const text::Text folder = folderWithSeparator(view.folderText());
    sweepStaleTemporariesBelow(folder);
    const text::Text id = item.id.empty() ? itemIdOf(item.address) : item.id;
    const text::Text itemFolder =
        plan.folder.empty() ? text::Text() : claimItemFolder(folder, plan.folder, item.address, id);
    std::vector<std::int32_t> indexes;
    const auto total = static_cast<std::int32_t>(plan.files.size());
    for (const PlannedFile& planned : plan.files) {
        const SaveTarget target{plan.folder.empty()
                                    ? planned.stem
                                    : itemFolder + planned.stem.substr(std::min(
                                                       plan.folder.size(), planned.stem.size())),
                                planned.extensionFromBytes};
        indexes.push_back(saver.listed());
        saver.saveLink(item.links[planned.link].address, &sent, &target);
        view.progressMoved(saver.job(), total > 0 ? saver.listed() * 100 / total : 100);
    }
    ItemSaved saved;
    saved.counts = saver.finish();
    saved.folder =
        plan.folder.empty() ? folder : folderWithSeparator(text::concatText({folder, itemFolder}));
    auto records = saver.takeRecords();
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        SavedRecord& record = records[indexes[i]];
        saved.files.push_back({i, std::move(record.path), record.outcome, record.bytes,
                               std::move(record.sha256), record.size});
    }
    const std::vector<ExtraItemFile> extra =
        extraFiles ? extraFiles(saved) : std::vector<ExtraItemFile>{};
    // An item of which no file stands gets no folder of its own just for its record.
    const bool anyFile =
        !extra.empty() || std::any_of(saved.files.begin(), saved.files.end(),
                                      [](const ItemFile& file) { return !file.path.empty(); });
    if (!plan.folder.empty() && anyFile) {
        saved.recordFailure =
            writeRecord(text::concatText({saved.folder, RecordName}),
                        recordText(item, plan, saved, extra, id, saved.folder.size()));
    }
    if (!plan.folder.empty()) {
        removeEmptyFolders(plannedFolders(plan, saved.folder));
    }
    view.progressMoved(saver.job(), 100);
    view.jobFinished(saver.job(), JobKind::Page, saved.counts);
    return saved;
}

} // namespace shibei::engine
