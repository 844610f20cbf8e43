#pragma once

// The end of each image link of a job, and the counts of a job. Values, not log lines: the front
// ends word them (the window's captions live in src/ui, the command line prints the reason).

#include <cstdint>
#include <string>

namespace shibei::engine {

enum class JobKind { SingleImage, Page };

enum class OutcomeKind {
    Saved,        // the image's bytes were written under its name by this job (nothing else)
    AlreadyThere, // a file, folder or link of that name was in the folder: nothing fetched
    Failed,       // nothing written; reason says why
};

// Why an image was not saved. Each maps to one fixed English phrase (failureText).
enum class Failure {
    None,
    HttpStatus,        // "HTTP 404": a final status outside 2xx
    NotAnImage,        // "not an image (text/html)": the body does not begin as an image does
    EmptyAnswer,       // a whole answer with no body
    ConnectionRefused, // nobody listens at the address
    HostNotFound,      // the host name has no address
    TimedOut,          // connect, stall or whole-address time limit reached
    CutOff,            // the answer broke off before its end
    TooLarge,          // the body went over the limit of one body
    OutOfMemory,       // the process could not hold what the image needed
    BadAddress,        // not an http or https address that can be sent
    TooManyRedirects,
    ConnectionFailed, // TLS, unreachable network, no web session
    HiddenName,       // a name beginning with "." would plant a dotfile
    NameRefused,      // no file name, or one the file system refuses
    FolderNotWritable,
    DiskFull,
    WriteFailed, // any other error of the file system
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Failed;
    Failure failure = Failure::None;
    int status = 0;          // the final HTTP status, when one came (HttpStatus)
    std::string contentType; // the answer's content type, when it named one (NotAnImage)
    int tries = 0;           // requests made for this image, retries included

    static Outcome saved(int tries) { return {OutcomeKind::Saved, Failure::None, 0, {}, tries}; }
    static Outcome alreadyThere() { return {OutcomeKind::AlreadyThere, Failure::None, 0, {}, 0}; }
    static Outcome failed(Failure why) { return {OutcomeKind::Failed, why, 0, {}, 0}; }
};

// The reason as the command line and the window's tooltip show it: "HTTP 404",
// "not an image (text/html)", "timed out", ... Empty for an outcome that did not fail.
std::string failureText(const Outcome& outcome);

// A job's tally, as it stands after each event.
struct JobCounts {
    std::int32_t saved = 0;
    std::int32_t alreadyThere = 0;
    std::int32_t failed = 0;
    std::int32_t stylesheets = 0;
    // Page texts of a page job that did not arrive whole with a 2xx status; set by its
    // jobFinished only (the images' outcomes leave it alone).
    std::int32_t failedTexts = 0;
    // Of a page job: image links (of a common image format) found but left out because they are
    // not of the chosen format,
    // and whether the item page was a login page instead of the item. Set by its jobFinished.
    std::int32_t leftOutByFormat = 0;
    bool loginPage = false;

    void add(const Outcome& outcome) {
        switch (outcome.kind) {
        case OutcomeKind::Saved:
            ++saved;
            break;
        case OutcomeKind::AlreadyThere:
            ++alreadyThere;
            break;
        case OutcomeKind::Failed:
            ++failed;
            break;
        }
    }
};

} // namespace shibei::engine
