#pragma once

// LinkSaver: the one way every job saves an image link (saveLink), with the job's SaveState. It
// lists the link, then ends it in one outcome: already there when a file, folder or link of its
// name stands in the folder; otherwise fetched and, when the answer is a whole image, written. Each
// outcome is reported through the view. Page jobs, the single-image job and rendered item jobs all
// save through it.
//
// With more than one transfer (view.transfers()), fetches and writes run on a pool of transfer
// threads and report from there; the existence test is still made in the order of listing, and a
// link whose file an earlier link of the job is still fetching waits for that one and is then
// tested, so every outcome is what one transfer at a time would have reported.
//
// Threads: save and finish are called by the job's worker thread; the pool's threads report.
// Ownership: the job owns its saver; finish (or the destructor) drains the pool.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/image_size.h"
#include "engine/job_view.h"
#include "engine/outcome.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::engine {

class TransferPool;
struct PendingSave;

// The saving state of one job, made when it begins and kept through all its stages: its id, the
// links listed so far (the next listing's index), the folder last swept of stale temporaries,
// and its counts.
struct SaveState {
    JobId job = 0;
    std::int32_t listed = 0;
    text::Text swept;
    JobCounts counts;
};

// A file that stands where a link may be written and that no record gives to any picture: the
// link's image is that file when its bytes have the same sha256.
struct StandingFile {
    text::Text path; // whole (GB18030)
    std::string sha256;
};

// Where a link is written. Without one, under the link's file name (its last "/" piece) in the
// view's folder.
struct SaveTarget {
    // Relative to the view's folder, "/" between folders (created as needed), GB18030.
    text::Text stem;
    // The stem has no extension: the bytes' type gives it (".jpg", ".png", ..., ".mp4"), and a
    // file of the stem with any such extension counts as already there.
    bool extensionFromBytes = false;
    // In an item folder: the files that may hold this very image already. Its bytes are fetched
    // and compared before they take the stem's name; one alike leaves them unwritten. Owned by
    // the caller, unchanged until the saver finishes.
    const std::vector<StandingFile>* standing = nullptr;
};

// The file a listed link ended in, for a job that keeps a record of its files.
struct SavedRecord {
    text::Text path; // whole path (GB18030) as written or found; empty when it failed
    Outcome outcome;
    std::uint64_t bytes = 0;
    std::string sha256;            // lower-case hex; empty when no file
    std::optional<ImageSize> size; // what the file's header says; none for video
};

// The record of a file that stands: its bytes, sha256 and size, read once; nullopt when it cannot
// be read (or is larger than any image fetched).
std::optional<SavedRecord> recordOfFile(const text::Text& path);

class LinkSaver {
public:
    // A page job's saver starts a pool of view.transfers() threads when that is more than one.
    LinkSaver(JobView& view, JobKind kind, JobId job = nextJobId());
    ~LinkSaver();

    LinkSaver(const LinkSaver&) = delete;
    LinkSaver& operator=(const LinkSaver&) = delete;

    JobId job() const { return m_state.job; }
    // Links listed so far.
    std::int32_t listed() const { return m_state.listed; }

    // Lists link and ends it as above. The link must not be empty. With extras, the image is
    // fetched as the browser that showed its page would fetch it.
    void saveLink(const text::Text& link, const net::FetchExtras* extras = nullptr,
                  const SaveTarget* target = nullptr);

    // Lists link as already there in the file that the caller found standing for it (an item
    // folder's record names it): nothing is fetched.
    void listFound(const text::Text& link, SavedRecord found);

    // A stylesheet that the job read, for the counts.
    void countStylesheet();
    // An image link that the chosen format left out.
    void countLeftOutByFormat();

    // Waits for every transfer; gives the job's final counts.
    JobCounts finish();
    // The counts as they stand (every outcome reported so far).
    JobCounts counts();

    // From now on, each listed link's file is recorded (path, size, sha256) by its index.
    void keepRecords() { m_keepRecords = true; }
    // After finish: one record per listed link since keepRecords.
    std::map<std::int32_t, SavedRecord> takeRecords();

private:
    struct Destination;
    void report(const ListedLink& listed, const Outcome& outcome);
    void saveListed(const ListedLink& listed, const net::FetchExtras* extras,
                    const SaveTarget* target);
    void handToPool(const ListedLink& listed, const Destination& where,
                    const net::FetchExtras* extras);
    std::optional<Destination> destinationOf(const text::Text& link, const SaveTarget* target);

    JobView& m_view;
    const JobKind m_kind;
    // job, listed and swept belong to the job's thread; counts are shared with the pool's
    // threads under the mutex.
    SaveState m_state;
    bool m_keepRecords = false;
    std::unique_ptr<TransferPool> m_pool;
    // With a pool, transfers end on its threads: the counts, records and the files still being
    // fetched are shared with them under the mutex.
    std::mutex m_mutex;
    std::map<std::int32_t, SavedRecord> m_records;
    std::map<std::string, std::shared_ptr<PendingSave>> m_pending; // by native path
};

} // namespace shibei::engine
