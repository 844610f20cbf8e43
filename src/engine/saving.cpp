#include "engine/saving.h"

#include <future>
#include <new>
#include <optional>

#include "engine/files.h"
#include "engine/image_fetch.h"
#include "engine/native_path.h"
#include "engine/stale_temporaries.h"
#include "engine/transfer_pool.h"

namespace shibei::engine {

// A path that a transfer of the pool is still fetching into; done once its outcome is reported.
struct PendingSave {
    std::promise<void> promise;
    std::shared_future<void> done;
};

namespace {

// "_.webp": the suffix that turns an image address into its compressed variant.
constexpr std::string_view WebpSuffix = "_.webp";

Failure failureOf(WriteError error) {
    switch (error) {
    case WriteError::NameRefused:
        return Failure::NameRefused;
    case WriteError::FolderNotWritable:
        return Failure::FolderNotWritable;
    case WriteError::DiskFull:
        return Failure::DiskFull;
    case WriteError::Failed:
    case WriteError::None:
        break;
    }
    return Failure::WriteFailed;
}

// Fetches link and writes it to path, but only when the answer is a whole image: anything else
// leaves no file, so the next run tries the image again instead of skipping a broken file for
// good.
Outcome fetchInto(const text::Text& link, const text::Text& path, int tries) {
    ImageAnswer answer = fetchImage(link, tries);
    if (answer.outcome.kind != OutcomeKind::Saved) {
        return answer.outcome;
    }
    const WriteResult written = writeWholeFile(path, answer.body);
    if (!written) {
        Outcome outcome = Outcome::failed(failureOf(written.error));
        outcome.tries = answer.outcome.tries;
        return outcome;
    }
    return answer.outcome;
}

// What the folder says before a fetch: already there, a refused name, or nullopt to go on.
std::optional<Outcome> decideBeforeFetch(const text::Text& name, const text::Text& path) {
    if (fileExists(path)) {
        return Outcome::alreadyThere();
    }
    // A page must not plant dotfiles (".bashrc", ".htaccess") in the user's folder.
    if (!name.empty() && name.front() == '.') {
        return Outcome::failed(Failure::HiddenName);
    }
    // No file could take the bytes: fetching them would only cost a request on every run.
    if (!nativePathOf(path)) {
        return Outcome::failed(Failure::NameRefused);
    }
    return std::nullopt;
}

// The folder box's text with its separator, read anew for each link. A folder that the job
// saves into first (or again after another) is swept of the temporary files that killed
// processes left there.
text::Text folderForSave(JobView& view, text::Text& swept) {
    const text::Text folder = folderWithSeparator(view.folderText());
    if (folder != swept) {
        sweepStaleTemporaries(folder);
        swept = folder;
    }
    return folder;
}

Outcome saveAt(const text::Text& link, const text::Text& name, const text::Text& path, int tries) {
    if (auto decided = decideBeforeFetch(name, path)) {
        return *decided;
    }
    return fetchInto(link, path, tries);
}

void report(JobView& view, SaveState& state, const ListedLink& listed, const Outcome& outcome) {
    // Under the lock, so that the counts that the events carry only ever rise.
    std::lock_guard lock(state.mutex);
    state.counts.add(outcome);
    view.linkEnded(listed, outcome, state.counts);
}

// The pool's share of saveLink. Thread: the job's worker.
void handToPool(JobView& view, SaveState& state, const ListedLink& listed, const text::Text& name,
                const text::Text& path) {
    const int tries = view.triesPerImage();
    std::shared_ptr<PendingSave> earlier;
    {
        std::lock_guard lock(state.mutex);
        if (const auto found = state.pending.find(path); found != state.pending.end()) {
            earlier = found->second;
        }
    }
    if (!earlier) {
        if (auto decided = decideBeforeFetch(name, path)) {
            report(view, state, listed, *decided);
            return;
        }
    }
    auto mine = std::make_shared<PendingSave>();
    mine->done = mine->promise.get_future().share();
    {
        std::lock_guard lock(state.mutex);
        state.pending[path] = mine;
    }
    state.pool->submit([&view, &state, listed, name, path, tries, earlier, mine] {
        Outcome outcome;
        try {
            if (earlier) {
                // Started before this one, so it runs already: waiting cannot block the pool.
                earlier->done.wait();
                outcome = saveAt(listed.link, name, path, tries);
            } else {
                outcome = fetchInto(listed.link, path, tries);
            }
        } catch (const std::bad_alloc&) {
            outcome = Outcome::failed(Failure::TooLarge);
        }
        {
            std::lock_guard lock(state.mutex);
            if (const auto found = state.pending.find(path);
                found != state.pending.end() && found->second == mine) {
                state.pending.erase(found);
            }
        }
        report(view, state, listed, outcome);
        mine->promise.set_value();
    });
}

} // namespace

Outcome saveListedLink(JobView& view, const text::Text& link, text::Text& swept) {
    const auto name = fileNameOf(link);
    if (!name) {
        return Outcome::failed(Failure::NameRefused);
    }
    const text::Text path = text::concatText({folderForSave(view, swept), *name});
    return saveAt(link, *name, path, view.triesPerImage());
}

void saveLink(JobView& view, const text::Text& link, SaveState& state) {
    const ListedLink listed{state.job, JobKind::Page, state.listed++, link};
    view.linkListed(listed);
    if (state.pool == nullptr) {
        report(view, state, listed, saveListedLink(view, link, state.swept));
        return;
    }
    const auto name = fileNameOf(link);
    if (!name) {
        report(view, state, listed, Outcome::failed(Failure::NameRefused));
        return;
    }
    const text::Text path = text::concatText({folderForSave(view, state.swept), *name});
    handToPool(view, state, listed, *name, path);
}

void singleImageJob(JobView& view) {
    const JobId job = nextJobId();
    view.jobStarted(job, JobKind::SingleImage);
    view.progressMoved(job, 50);
    const text::Text address = text::replaceText(view.addressText(), WebpSuffix);
    const ListedLink listed{job, JobKind::SingleImage, 0, address};
    view.linkListed(listed);
    // An address that was nothing but "_.webp" leaves no file name: it fails as a refused name.
    text::Text swept;
    const Outcome outcome = saveListedLink(view, address, swept);
    JobCounts counts;
    counts.add(outcome);
    view.linkEnded(listed, outcome, counts);
    view.progressMoved(job, 100);
    view.jobFinished(job, JobKind::SingleImage, counts);
}

} // namespace shibei::engine
