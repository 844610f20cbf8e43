#include "engine/item_places.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/files.h"
#include "engine/native_path.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::engine {

namespace {

// A role folder holds a page's pictures of one role: a few dozen. Past this many names the rest
// are not looked at; the saver's own test still never writes over a file of the planned name.
constexpr std::size_t MaxFolderEntries = 10000;

std::string utf8Of(const text::Text& text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

struct FolderEntry {
    text::Text name;     // GB18030; the native bytes where they are no UTF-8 of it
    bool textual = true; // the name is GB18030 text, so its whole path names this very entry
    bool regular = false;
};

// The entries of the folder (a whole path without its separator); links are not followed.
std::vector<FolderEntry> entriesOf(const text::Text& folder) {
    std::vector<FolderEntry> found;
    const auto native = nativePathOf(folder);
    if (!native) {
        return found;
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(platform::filesystemPath(*native), error);
    for (; !error && entries != std::filesystem::directory_iterator() &&
           found.size() < MaxFolderEntries;
         entries.increment(error)) {
        const std::u8string name = entries->path().filename().u8string();
        const std::string bytes(name.begin(), name.end());
        FolderEntry entry;
        const auto text = text::utf8ToGb18030(bytes);
        entry.textual = text.has_value();
        entry.name = text.value_or(bytes);
        std::error_code statusError;
        entry.regular =
            entries->symlink_status(statusError).type() == std::filesystem::file_type::regular;
        found.push_back(std::move(entry));
    }
    return found;
}

// The recorded files that stand with the sha256 that the record gives, with what they hold.
struct Verified {
    RecordedFile file;
    SavedRecord facts;
    bool taken = false; // a picture of this plan is this file
};

std::vector<Verified> verifiedRecord(const text::Text& itemFolder) {
    std::vector<Verified> verified;
    auto record = readRecord(itemFolder);
    if (!record) {
        return verified;
    }
    for (RecordedFile& file : record->files) {
        auto facts =
            recordOfFile(text::concatText({itemFolder, resplit(file.path, '/', FolderSeparator)}));
        if (facts && facts->sha256 == file.sha256) {
            verified.push_back({std::move(file), std::move(*facts)});
        }
    }
    return verified;
}

// The number after which a picture new to the folder goes: its own where that is free, else the
// next one up that is.
std::size_t freeNumber(std::size_t planned, const std::set<std::size_t>& held) {
    std::size_t number = planned;
    while (held.count(number) != 0) {
        ++number;
    }
    return number;
}

} // namespace

ItemFolderPlaces::ItemFolderPlaces(const RenderedItem& item, const ItemPlan& plan,
                                   const text::Text& jobFolder, const text::Text& itemFolder)
    : m_item(item), m_plan(plan), m_itemFolder(itemFolder),
      m_whole(folderWithSeparator(text::concatText({jobFolder, itemFolder}))),
      m_found(plan.files.size()), m_waits(plan.files.size(), false),
      m_numbers(plan.files.size(), 0) {
    std::vector<Verified> verified = verifiedRecord(m_whole);
    std::vector<std::size_t> fresh; // the plan's pictures that no recorded file stands for
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const std::string source = utf8Of(item.links[plan.files[i].link].address);
        const auto own = std::find_if(verified.begin(), verified.end(), [&](const Verified& v) {
            return !v.taken && v.file.source == source;
        });
        if (own == verified.end()) {
            fresh.push_back(i);
            continue;
        }
        own->taken = true;
        m_found[i] = own->facts;
    }
    std::set<text::Text> recordedPaths;
    for (Verified& v : verified) {
        recordedPaths.insert(v.facts.path);
        if (!v.taken) {
            m_kept.push_back(std::move(v.file));
        }
    }

    // The numbers that the entries of each fresh picture's role folder hold, whoever's they are,
    // and the files there that no record gives away.
    std::set<text::Text> looked;
    for (const std::size_t i : fresh) {
        const text::Text folder = roleFolder(plan.files[i].role);
        if (!looked.insert(folder).second) {
            continue;
        }
        std::vector<ImageGroup> roles; // the roles that share this folder (the video, its poster)
        for (const std::size_t j : fresh) {
            if (roleFolder(plan.files[j].role) == folder &&
                std::find(roles.begin(), roles.end(), plan.files[j].role) == roles.end()) {
                roles.push_back(plan.files[j].role);
            }
        }
        const text::Text folderPath = text::concatText({m_whole, folder});
        for (const FolderEntry& entry : entriesOf(folderPath)) {
            bool numbered = false;
            for (const ImageGroup role : roles) {
                if (const auto number = roleNumberOf(role, entry.name)) {
                    m_taken[role].insert(*number);
                    numbered = true;
                }
            }
            if (!numbered || !entry.regular || !entry.textual) {
                continue;
            }
            const text::Text path =
                text::concatText({folderPath, text::Text(1, FolderSeparator), entry.name});
            if (recordedPaths.count(path) == 0) {
                if (const auto facts = recordOfFile(path)) {
                    m_unrecorded[folder].push_back({path, facts->sha256});
                }
            }
        }
    }

    // Where no file may turn out to be the picture, the numbers are given now, so that the
    // transfers run at once: first each picture whose own number is free keeps it, then the
    // others take the next free one up from their own.
    for (const std::size_t i : fresh) {
        m_waits[i] = m_unrecorded.count(roleFolder(plan.files[i].role)) != 0;
        if (!m_waits[i] && m_taken[plan.files[i].role].insert(plan.files[i].number).second) {
            m_numbers[i] = plan.files[i].number;
        }
    }
    for (const std::size_t i : fresh) {
        if (!m_waits[i] && m_numbers[i] == 0) {
            std::set<std::size_t>& held = m_taken[plan.files[i].role];
            m_numbers[i] = freeNumber(plan.files[i].number, held);
            held.insert(m_numbers[i]);
        }
    }
}

std::set<std::size_t> ItemFolderPlaces::numbersIn(const text::Text& folder, ImageGroup role) const {
    std::set<std::size_t> numbers;
    for (const FolderEntry& entry : entriesOf(text::concatText({m_whole, folder}))) {
        if (const auto number = roleNumberOf(role, entry.name)) {
            numbers.insert(*number);
        }
    }
    return numbers;
}

SaveTarget ItemFolderPlaces::target(std::size_t i) {
    const PlannedFile& planned = m_plan.files[i];
    const text::Text folder = roleFolder(planned.role);
    if (m_numbers[i] == 0) {
        // The earlier pictures have ended: a file that one of them wrote holds its number now,
        // one that turned out to be a standing file took none.
        m_numbers[i] = freeNumber(planned.number, numbersIn(folder, planned.role));
    }
    const auto standing = m_unrecorded.find(folder);
    return {text::concatText({m_itemFolder, "/", folder, "/",
                              roleFileName(m_item.links[planned.link], planned.role, m_numbers[i],
                                           std::max(planned.count, m_numbers[i]))}),
            true, standing == m_unrecorded.end() ? nullptr : &standing->second};
}

} // namespace shibei::engine
