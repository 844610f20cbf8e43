#include "engine/saving.h"

#include "engine/files.h"
#include "engine/image_fetch.h"

namespace shibei::engine {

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
Outcome fetchInto(const text::Text& link, const text::Text& path, int tries,
                  const net::FetchExtras* extras) {
    ImageAnswer answer = fetchImage(link, tries, extras);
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

} // namespace

Outcome saveListedLink(JobView& view, const text::Text& link, const net::FetchExtras* extras) {
    const auto name = fileNameOf(link);
    if (!name) {
        return Outcome::failed(Failure::NameRefused);
    }
    const text::Text path = text::concatText({folderWithSeparator(view.folderText()), *name});
    if (fileExists(path)) {
        return Outcome::alreadyThere();
    }
    // A page must not plant dotfiles (".bashrc", ".htaccess") in the user's folder.
    if (!name->empty() && name->front() == '.') {
        return Outcome::failed(Failure::HiddenName);
    }
    return fetchInto(link, path, view.triesPerImage(), extras);
}

void saveLink(JobView& view, const text::Text& link, SaveState& state,
              const net::FetchExtras* extras) {
    const ListedLink listed{state.job, JobKind::Page, state.listed++, link};
    view.linkListed(listed);
    const Outcome outcome = saveListedLink(view, link, extras);
    state.counts.add(outcome);
    view.linkEnded(listed, outcome, state.counts);
}

void singleImageJob(JobView& view) {
    const JobId job = nextJobId();
    view.jobStarted(job, JobKind::SingleImage);
    view.progressMoved(job, 50);
    const text::Text address = text::replaceText(view.addressText(), WebpSuffix);
    const ListedLink listed{job, JobKind::SingleImage, 0, address};
    view.linkListed(listed);
    // An address that was nothing but "_.webp" leaves no file name: it fails as a refused name.
    const Outcome outcome = saveListedLink(view, address);
    JobCounts counts;
    counts.add(outcome);
    view.linkEnded(listed, outcome, counts);
    view.progressMoved(job, 100);
    view.jobFinished(job, JobKind::SingleImage, counts);
}

} // namespace shibei::engine
