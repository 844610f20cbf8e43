#include "engine/item_job.h"

#include <algorithm>
#include <optional>

#include "engine/files.h"
#include "engine/item_folder.h"
#include "engine/item_id.h"
#include "engine/item_places.h"
#include "engine/item_record.h"
#include "engine/link_saver.h"
#include "engine/long_picture.h"
#include "engine/stale_temporaries.h"

namespace shibei::engine {

namespace {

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

// The earlier record's entries that this run's record carries over: those that this run lists
// anew (the long picture it made or found again) are left to it, and a long picture that stands
// unlisted (its run's record failed) is listed from its bytes, so that the record names what the
// folder holds.
std::vector<RecordedFile> keptEntries(const std::vector<RecordedFile>& earlier,
                                      const ItemSaved& saved, std::vector<ExtraItemFile>& extra) {
    std::vector<RecordedFile> kept;
    const auto listed = [&](const text::Text& path) {
        return std::any_of(extra.begin(), extra.end(),
                           [&](const ExtraItemFile& file) { return file.path == path; }) ||
               std::any_of(kept.begin(), kept.end(),
                           [&](const RecordedFile& file) { return file.path == path; });
    };
    for (const RecordedFile& file : earlier) {
        if (!listed(file.path)) {
            kept.push_back(file);
        }
    }
    for (const text::Text& part :
         standingLongPicture(saved.folder + roleFolder(ImageGroup::Description))) {
        const text::Text relative = resplit(part.substr(saved.folder.size()), FolderSeparator, '/');
        if (!listed(relative)) {
            if (auto entry = extraItemFileAt(saved, relative, "long image")) {
                extra.push_back(std::move(*entry));
            }
        }
    }
    return kept;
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
    // Relative to the job's folder.
    const text::Text itemFolder =
        plan.folder.empty() ? text::Text() : claimItemFolder(folder, plan.folder, item.address, id);
    std::optional<ItemFolderPlaces> places;
    if (!plan.folder.empty()) {
        places.emplace(item, plan, folder, itemFolder);
    }
    std::vector<std::int32_t> indexes;
    const auto total = static_cast<std::int32_t>(plan.files.size());
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const PlannedFile& planned = plan.files[i];
        const text::Text& address = item.links[planned.link].address;
        indexes.push_back(saver.listed());
        if (plan.folder.empty()) {
            const SaveTarget target{planned.stem, planned.extensionFromBytes};
            saver.saveLink(address, &sent, &target);
        } else if (places->found(i)) {
            saver.listFound(address, *places->found(i));
        } else {
            if (places->waitsForEarlier(i)) {
                // Its number follows from what the pictures before it became.
                saver.finish();
            }
            const SaveTarget target = places->target(i);
            saver.saveLink(address, &sent, &target);
        }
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
    std::vector<ExtraItemFile> extra =
        extraFiles ? extraFiles(saved) : std::vector<ExtraItemFile>{};
    if (!plan.folder.empty()) {
        const std::vector<RecordedFile> kept = keptEntries(places->kept(), saved, extra);
        // An item of which no file stands gets no folder of its own just for its record.
        const bool anyFile = !extra.empty() || !kept.empty() ||
                             std::any_of(saved.files.begin(), saved.files.end(),
                                         [](const ItemFile& file) { return !file.path.empty(); });
        if (anyFile) {
            saved.recordFailure =
                writeRecord(saved.folder, recordText({item, plan, saved, extra, kept, id}));
        }
        removeEmptyFolders(plannedFolders(plan, saved.folder));
    }
    view.progressMoved(saver.job(), 100);
    view.jobFinished(saver.job(), JobKind::Page, saved.counts);
    return saved;
}

} // namespace shibei::engine
