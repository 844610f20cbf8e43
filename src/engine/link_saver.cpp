#include "engine/link_saver.h"

#include <array>
#include <future>
#include <new>

#include "engine/files.h"
#include "engine/image_check.h"
#include "engine/image_fetch.h"
#include "engine/native_path.h"
#include "engine/stale_temporaries.h"
#include "engine/transfer_pool.h"
#include "text/sha256.h"

namespace shibei::engine {

// A file that a transfer of the pool is still fetching into; done once its outcome is reported.
struct PendingSave {
    std::promise<void> promise;
    std::shared_future<void> done;
};

// Where one listed link goes.
struct LinkSaver::Destination {
    text::Text name; // its last piece, the one a page chooses
    text::Text path; // whole; without its extension when the bytes give it
    bool extensionFromBytes = false;
    const std::vector<StandingFile>* standing = nullptr;
    std::string key; // the native path, by which transfers in flight are told apart
};

namespace {

// The extensions that the bytes may give a stem (image_check's extensionOf).
constexpr std::array<std::string_view, 8> BytesExtensions = {".jpg", ".png",  ".gif",  ".webp",
                                                             ".bmp", ".avif", ".heic", ".mp4"};

// A file that is read back for its record is an image: never more than the largest body.
constexpr std::size_t MaxRecordedFile = std::size_t{512} * 1024 * 1024;

// The file that stands for the destination already, when one does.
std::optional<text::Text> existingFile(const text::Text& path, bool extensionFromBytes) {
    if (!extensionFromBytes) {
        return fileExists(path) ? std::optional<text::Text>(path) : std::nullopt;
    }
    for (const std::string_view extension : BytesExtensions) {
        text::Text candidate = text::concatText({path, extension});
        if (fileExists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// What the folder says before a fetch: already there, a refused name, or nullopt to go on.
std::optional<SavedRecord> decideBeforeFetch(const text::Text& name, const text::Text& path,
                                             bool extensionFromBytes, bool keepRecord) {
    if (const auto found = existingFile(path, extensionFromBytes)) {
        if (auto record = keepRecord ? recordOfFile(*found) : std::nullopt) {
            return std::move(*record);
        }
        return SavedRecord{*found, Outcome::alreadyThere(), 0, {}, {}};
    }
    // A page must not plant dotfiles (".bashrc", ".htaccess") in the user's folder.
    if (!name.empty() && name.front() == '.') {
        return SavedRecord{{}, Outcome::failed(Failure::HiddenName), 0, {}, {}};
    }
    // No file could take the bytes: fetching them would only cost a request on every run.
    if (!nativePathOf(path)) {
        return SavedRecord{{}, Outcome::failed(Failure::NameRefused), 0, {}, {}};
    }
    return std::nullopt;
}

// Fetches link and writes it, but only when the answer is a whole image: anything else leaves no
// file, so the next run tries the image again instead of skipping a broken file for good. The
// bytes go to a temporary file as they arrive and take their name once whole.
SavedRecord fetchInto(const text::Text& link, const text::Text& path, bool extensionFromBytes,
                      int tries, const net::FetchExtras* extras, bool keepRecord,
                      const std::vector<StandingFile>* standing) {
    // The role folders of an item are made as their first file arrives.
    ImageReceiver receiver(path, extensionFromBytes, keepRecord);
    const ImageAnswer answer = fetchImage(link, tries, extras, receiver);
    if (!answer.usable) {
        return {{}, answer.outcome, 0, {}, {}};
    }
    const std::string sha256 = receiver.sha256();
    if (standing != nullptr) {
        for (const StandingFile& there : *standing) {
            if (there.sha256 == sha256) {
                Outcome outcome = Outcome::alreadyThere();
                outcome.tries = answer.tries;
                return {there.path, outcome, receiver.bytes(), sha256, receiver.size()};
            }
        }
    }
    const text::Text file =
        extensionFromBytes ? text::concatText({path, receiver.extension()}) : path;
    const WriteResult written = receiver.commit(file);
    if (!written) {
        Outcome outcome = Outcome::failed(failureOfWrite(written.error));
        outcome.tries = answer.tries;
        return {{}, outcome, 0, {}, {}};
    }
    return {file, Outcome::saved(answer.tries), receiver.bytes(), sha256, receiver.size()};
}

SavedRecord saveAt(const text::Text& link, const text::Text& name, const text::Text& path,
                   bool extensionFromBytes, int tries, const net::FetchExtras* extras,
                   bool keepRecord, const std::vector<StandingFile>* standing) {
    if (auto decided = decideBeforeFetch(name, path, extensionFromBytes, keepRecord)) {
        return *decided;
    }
    return fetchInto(link, path, extensionFromBytes, tries, extras, keepRecord, standing);
}

} // namespace

std::optional<SavedRecord> recordOfFile(const text::Text& path) {
    const auto body = readWholeFile(path, MaxRecordedFile);
    if (!body) {
        return std::nullopt;
    }
    return SavedRecord{path, Outcome::alreadyThere(), body->size(),
                       text::sha256Hex(std::string_view(body->data(), body->size())),
                       imageSizeOf(*body)};
}

LinkSaver::LinkSaver(JobView& view, JobKind kind, JobId job) : m_view(view), m_kind(kind) {
    m_state.job = job;
    // Several transfers at once only when asked for; one is the classic order, request for
    // request. A single image has nothing to share out.
    if (const int transfers = kind == JobKind::Page ? view.transfers() : 1; transfers > 1) {
        m_pool = std::make_unique<TransferPool>(transfers, std::size_t{4} *
                                                               static_cast<std::size_t>(transfers));
        if (!m_pool->running()) {
            m_pool.reset();
        }
    }
}

LinkSaver::~LinkSaver() {
    finish();
}

JobCounts LinkSaver::finish() {
    if (m_pool) {
        m_pool->drain();
    }
    return counts();
}

void LinkSaver::countStylesheet() {
    std::lock_guard lock(m_mutex);
    ++m_state.counts.stylesheets;
}

void LinkSaver::countLeftOutByFormat() {
    std::lock_guard lock(m_mutex);
    ++m_state.counts.leftOutByFormat;
}

JobCounts LinkSaver::counts() {
    std::lock_guard lock(m_mutex);
    return m_state.counts;
}

std::map<std::int32_t, SavedRecord> LinkSaver::takeRecords() {
    std::lock_guard lock(m_mutex);
    return std::move(m_records);
}

void LinkSaver::report(const ListedLink& listed, const Outcome& outcome) {
    // Under the lock, so that the counts that the events carry only ever rise.
    std::lock_guard lock(m_mutex);
    m_state.counts.add(outcome);
    m_view.linkEnded(listed, outcome, m_state.counts);
}

std::optional<LinkSaver::Destination> LinkSaver::destinationOf(const text::Text& link,
                                                               const SaveTarget* target) {
    Destination where;
    text::Text relative;
    if (target != nullptr) {
        relative = target->stem;
        for (char& byte : relative) {
            byte = byte == '/' ? FolderSeparator : byte;
        }
        const std::size_t cut = relative.rfind(FolderSeparator);
        where.name = cut == text::Text::npos ? relative : relative.substr(cut + 1);
        where.extensionFromBytes = target->extensionFromBytes;
        where.standing = target->standing;
    } else {
        // A link that names no file is refused before the folder is looked at.
        auto name = fileNameOf(link);
        if (!name) {
            return std::nullopt;
        }
        where.name = std::move(*name);
        relative = where.name;
    }
    // The folder box's text with its separator, read anew for each link. A folder that the job
    // saves into first (or again after another) is swept of the temporary files that killed
    // processes left there.
    const text::Text folder = folderWithSeparator(m_view.folderText());
    if (folder != m_state.swept) {
        sweepStaleTemporaries(folder);
        m_state.swept = folder;
    }
    where.path = text::concatText({folder, relative});
    where.key = nativePathOf(where.path).value_or(where.path);
    return where;
}

void LinkSaver::saveLink(const text::Text& link, const net::FetchExtras* extras,
                         const SaveTarget* target) {
    const ListedLink listed{m_state.job, m_kind, m_state.listed++, link};
    m_view.linkListed(listed);
    try {
        saveListed(listed, extras, target);
    } catch (const std::bad_alloc&) {
        // A listed link always ends in its outcome, also when the memory runs out on its way.
        report(listed, Outcome::failed(Failure::OutOfMemory));
    }
}

void LinkSaver::listFound(const text::Text& link, SavedRecord found) {
    const ListedLink listed{m_state.job, m_kind, m_state.listed++, link};
    m_view.linkListed(listed);
    found.outcome = Outcome::alreadyThere();
    if (m_keepRecords) {
        std::lock_guard lock(m_mutex);
        m_records[listed.index] = found;
    }
    report(listed, found.outcome);
}

void LinkSaver::saveListed(const ListedLink& listed, const net::FetchExtras* extras,
                           const SaveTarget* target) {
    const auto where = destinationOf(listed.link, target);
    if (!where) {
        const Outcome refused = Outcome::failed(Failure::NameRefused);
        if (m_keepRecords) {
            std::lock_guard lock(m_mutex);
            m_records[listed.index] = {{}, refused, 0, {}, {}};
        }
        report(listed, refused);
        return;
    }
    if (m_pool) {
        handToPool(listed, *where, extras);
        return;
    }
    SavedRecord record = saveAt(listed.link, where->name, where->path, where->extensionFromBytes,
                                m_view.triesPerImage(), extras, m_keepRecords, where->standing);
    const Outcome outcome = record.outcome;
    if (m_keepRecords) {
        std::lock_guard lock(m_mutex);
        m_records[listed.index] = std::move(record);
    }
    report(listed, outcome);
}

// The pool's share of saveLink. Thread: the job's worker.
void LinkSaver::handToPool(const ListedLink& listed, const Destination& where,
                           const net::FetchExtras* extras) {
    const int tries = m_view.triesPerImage();
    const bool keepRecord = m_keepRecords;
    std::shared_ptr<PendingSave> earlier;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_pending.find(where.key); found != m_pending.end()) {
            earlier = found->second;
        }
    }
    if (!earlier) {
        if (auto decided =
                decideBeforeFetch(where.name, where.path, where.extensionFromBytes, keepRecord)) {
            const Outcome outcome = decided->outcome;
            if (keepRecord) {
                std::lock_guard lock(m_mutex);
                m_records[listed.index] = std::move(*decided);
            }
            report(listed, outcome);
            return;
        }
    }
    auto mine = std::make_shared<PendingSave>();
    mine->done = mine->promise.get_future().share();
    {
        std::lock_guard lock(m_mutex);
        m_pending[where.key] = mine;
    }
    // extras outlive the job's pool, which drains before the job ends.
    m_pool->submit([this, listed, where, tries, extras, earlier, mine, keepRecord] {
        SavedRecord record;
        try {
            if (earlier) {
                // Started before this one, so it runs already: waiting cannot block the pool.
                earlier->done.wait();
                record = saveAt(listed.link, where.name, where.path, where.extensionFromBytes,
                                tries, extras, keepRecord, where.standing);
            } else {
                record = fetchInto(listed.link, where.path, where.extensionFromBytes, tries, extras,
                                   keepRecord, where.standing);
            }
        } catch (const std::bad_alloc&) {
            record = {{}, Outcome::failed(Failure::OutOfMemory), 0, {}, {}};
        }
        const Outcome outcome = record.outcome;
        {
            std::lock_guard lock(m_mutex);
            if (const auto found = m_pending.find(where.key);
                found != m_pending.end() && found->second == mine) {
                m_pending.erase(found);
            }
            if (keepRecord) {
                m_records[listed.index] = std::move(record);
            }
        }
        report(listed, outcome);
        mine->promise.set_value();
    });
}

} // namespace shibei::engine
