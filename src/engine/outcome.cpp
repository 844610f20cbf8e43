/*
 * Turns a failed outcome into the short English reason that the front ends show, and hands out job
 * ids that stay distinct across threads.
 */
#include "engine/outcome.h"

#include <atomic>

#include "engine/job_view.h"

namespace shibei::engine {

// Only a Failed outcome has a reason, so Saved and AlreadyThere give the empty string.
std::string failureText(const Outcome& outcome) {
    if (outcome.kind != OutcomeKind::Failed) {
        return {};
    }
    switch (outcome.failure) {
    case Failure::HttpStatus:
        return "HTTP " + std::to_string(outcome.status);
    case Failure::NotAnImage:
        // The content type is added only when the answer named one.
        return outcome.contentType.empty() ? "not an image"
                                           : "not an image (" + outcome.contentType + ")";
    case Failure::EmptyAnswer:
        return "empty answer";
    case Failure::ConnectionRefused:
        return "connection refused";
    case Failure::HostNotFound:
        return "host not found";
    case Failure::TimedOut:
        return "timed out";
    case Failure::CutOff:
        return "cut off";
    case Failure::TooLarge:
        return "too large";
    case Failure::OutOfMemory:
        return "out of memory";
    case Failure::BadAddress:
        return "bad address";
    case Failure::TooManyRedirects:
        return "too many redirects";
    case Failure::ConnectionFailed:
        return "connection failed";
    case Failure::HiddenName:
        return "hidden name";
    case Failure::NameRefused:
        return "name refused";
    case Failure::FolderNotWritable:
        return "folder not writable";
    case Failure::DiskFull:
        return "disk full";
    case Failure::WriteFailed:
        return "write failed";
    // A failure left at None, like any value the switch does not name, falls through to the bare
    // word "failed".
    case Failure::None:
        break;
    }
    return "failed";
}

JobId nextJobId() {
    // One counter shared by every thread: the atomic pre-increment gives each call its own id,
    // starting at 1, so 0 never names a job.
    static std::atomic<JobId> last{0};
    return ++last;
}

} // namespace shibei::engine
