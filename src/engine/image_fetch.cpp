/*
 * Fetches one image with retries and streams its 2xx body through ImageReceiver into a temporary
 * file. fetchImage restarts the receiver before each try and runs net::fetch with the receiver as
 * the body target. failureOf then turns the result and the receiver's state into either success or
 * an Outcome; mayPass decides whether another try is worth it, and waitBefore decides how long to
 * wait first. The receiver keeps the first ImageHeadBytes in m_head, judges them with extensionOf
 * in finish, and only then sends the head and the rest through write, which also feeds the hash
 * and size reader for a record. The waits live in one mutex-guarded store that each fetch reads
 * once.
 */
#include "engine/image_fetch.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/image_check.h"
#include "engine/native_path.h"

namespace shibei::engine {

namespace {

// Statuses that say "not now" rather than "not here".
constexpr std::array<int, 6> PassingStatuses = {408, 429, 500, 502, 503, 504};

// The retry waits shared by every fetching thread; the mutex guards each read and the test
// setter's write.
struct WaitsStore {
    std::mutex mutex;
    RetryWaits waits;
};

// Never destroyed: detached workers may still wait while the process exits.
WaitsStore& waitsStore() {
    static auto* const instance = new WaitsStore;
    return *instance;
}

// Returns a copy taken under the lock, so one fetch uses the same waits for all its tries.
RetryWaits retryWaits() {
    std::lock_guard lock(waitsStore().mutex);
    return waitsStore().waits;
}

// Only a time-out, a cut-off transfer, or a completed answer with a status in PassingStatuses is
// worth another try: 503 yields true, 404 yields false, and so does a host that was not found.
bool mayPass(const net::FetchResult& result) {
    if (result.error == net::FetchError::TimedOut || result.error == net::FetchError::Transfer) {
        return true;
    }
    return result.error == net::FetchError::None &&
           std::find(PassingStatuses.begin(), PassingStatuses.end(), result.status) !=
               PassingStatuses.end();
}

// The answer as an image: nullopt when the receiver holds a whole image, else the failure.
std::optional<Outcome> failureOf(const net::FetchResult& result, ImageReceiver& receiver) {
    // Stopped means the receiver refused the body, so its stopReason (not an image, or a write
    // failure) says why; the content type is kept to show what came instead.
    if (result.error == net::FetchError::Stopped) {
        Outcome outcome = Outcome::failed(receiver.stopReason());
        outcome.contentType = result.contentType;
        return outcome;
    }
    if (result.error != net::FetchError::None) {
        return fetchFailure(result);
    }
    // Checked before the receiver's counts: for a non-2xx status begin left m_keeping false, so
    // received() is 0 and would otherwise read as EmptyAnswer.
    if (result.status < 200 || result.status > 299) {
        Outcome outcome = Outcome::failed(Failure::HttpStatus);
        outcome.status = result.status;
        return outcome;
    }
    if (receiver.received() == 0) {
        return Outcome::failed(Failure::EmptyAnswer);
    }
    // Judges a body that ended before the head filled; for a longer body take has already judged
    // it, and finish repeats that verdict.
    if (!receiver.finish()) {
        Outcome outcome = Outcome::failed(receiver.stopReason());
        outcome.contentType = result.contentType;
        return outcome;
    }
    return std::nullopt;
}

} // namespace

// WriteError::None and WriteError::Failed both fall through to WriteFailed.
Failure failureOfWrite(WriteError error) {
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

namespace {

// Empty when path has no separator, so makeFolders then gets an empty path.
text::Text parentOf(const text::Text& path) {
    const std::size_t cut = path.rfind(FolderSeparator);
    return cut == text::Text::npos ? text::Text() : path.substr(0, cut);
}

// A Retry-After from the server wins, capped at retryAfterCap: with the defaults, a request for
// 120 s waits 30 s. Without one, the defaults give 1 s before try 2 and 3 s before tries 3, 4 and
// later.
std::chrono::milliseconds waitBefore(int nextTry, const net::FetchResult& last,
                                     const RetryWaits& waits) {
    if (last.retryAfter.count() > 0) {
        return std::min<std::chrono::milliseconds>(last.retryAfter, waits.retryAfterCap);
    }
    return nextTry == 2 ? waits.second : waits.later;
}

} // namespace

// Session, Connect, Stopped and None fall out of the switch to ConnectionFailed; Stopped is
// handled by failureOf before this is reached.
Outcome fetchFailure(const net::FetchResult& result) {
    using net::FetchError;
    switch (result.error) {
    case FetchError::EmptyAddress:
    case FetchError::BadAddress:
    case FetchError::PartTooLong:
    case FetchError::UnsupportedScheme:
        return Outcome::failed(Failure::BadAddress);
    case FetchError::HostNotFound:
        return Outcome::failed(Failure::HostNotFound);
    case FetchError::Refused:
        return Outcome::failed(Failure::ConnectionRefused);
    case FetchError::TimedOut:
        return Outcome::failed(Failure::TimedOut);
    case FetchError::Transfer:
        return Outcome::failed(Failure::CutOff);
    case FetchError::TooLarge:
        return Outcome::failed(Failure::TooLarge);
    case FetchError::OutOfMemory:
        return Outcome::failed(Failure::OutOfMemory);
    case FetchError::TooManyRedirects:
        return Outcome::failed(Failure::TooManyRedirects);
    case FetchError::Session:
    case FetchError::Connect:
    case FetchError::Stopped:
    case FetchError::None:
        break;
    }
    return Outcome::failed(Failure::ConnectionFailed);
}

// m_file is built from m_beside after the move, which works because m_beside is declared before
// m_file.
ImageReceiver::ImageReceiver(text::Text beside, bool makeFolder, bool forRecord)
    : m_beside(std::move(beside)), m_makeFolder(makeFolder), m_forRecord(forRecord),
      m_file(m_beside) {}

bool ImageReceiver::begin(int status) {
    if (!restart()) {
        return false;
    }
    // Only a 2xx body is kept; any other status's bytes are counted nowhere and written nowhere.
    m_keeping = status >= 200 && status <= 299;
    return true;
}

bool ImageReceiver::restart() {
    m_keeping = false;
    m_head.clear();
    m_judged = false;
    m_extension = {};
    m_bytes = 0;
    m_received = 0;
    m_hash = text::Sha256();
    m_size = ImageSizeReader();
    m_stopReason = Failure::None;
    if (!m_file.restart()) {
        m_stopReason = failureOfWrite(m_file.error());
        return false;
    }
    return true;
}

bool ImageReceiver::write(const char* data, std::size_t size) {
    // Folders are made on the first write only, that is, once a judged image actually reaches the
    // disk.
    if (m_bytes == 0 && m_makeFolder) {
        makeFolders(parentOf(m_beside));
    }
    if (!m_file.write(data, size)) {
        m_stopReason = failureOfWrite(m_file.error());
        return false;
    }
    if (m_forRecord) {
        m_hash.add(std::string_view(data, size));
        m_size.add(std::string_view(data, size));
    }
    m_bytes += size;
    return true;
}

// Example with ImageHeadBytes 32 and pieces of 20 and 50 bytes: the first piece only fills m_head
// to 20; the second adds 12, judges the 32, writes them, then writes the remaining 38.
bool ImageReceiver::take(const char* data, std::size_t size) {
    if (!m_keeping) {
        return true; // an error page: its bytes go nowhere
    }
    m_received += size;
    if (m_judged) {
        return write(data, size);
    }
    const std::size_t more = std::min(size, ImageHeadBytes - m_head.size());
    m_head.append(data, more);
    if (m_head.size() < ImageHeadBytes) {
        return true;
    }
    // The head is complete: judge it before a byte reaches the disk.
    return finish() && write(data + more, size - more);
}

// Repeated calls give the first verdict again. On success the held head is written before any
// later byte, so the file keeps the body's order.
bool ImageReceiver::finish() {
    if (m_judged) {
        return m_stopReason == Failure::None;
    }
    m_judged = true;
    m_extension = extensionOf(m_head);
    if (m_extension.empty()) {
        m_stopReason = Failure::NotAnImage;
        return false;
    }
    // The moved-from m_head has an unspecified value, so clear() makes it empty for sure.
    const std::string head = std::move(m_head);
    m_head.clear();
    return write(head.data(), head.size());
}

ImageAnswer fetchImage(const text::Text& address, int tries, const net::FetchExtras* extras,
                       ImageReceiver& receiver) {
    const RetryWaits waits = retryWaits();
    // One bound for the image, its tries and waits included.
    const auto deadline = std::chrono::steady_clock::now() + net::fetchLimits().addressTimeout;
    net::FetchOptions options;
    options.extras = extras;
    options.target = &receiver;
    options.deadline = deadline;
    ImageAnswer answer;
    for (int attempt = 1;; ++attempt) {
        // Nothing of an earlier try stays, also when this one brings no body at all.
        if (!receiver.restart()) {
            // A restart that fails reports only the requests already made.
            answer.outcome = Outcome::failed(receiver.stopReason());
            answer.tries = attempt - 1;
            return answer;
        }
        const net::FetchResult result = net::fetch(address, options);
        answer.tries = attempt;
        const std::optional<Outcome> failure = failureOf(result, receiver);
        if (!failure) {
            answer.usable = true;
            return answer;
        }
        answer.outcome = *failure;
        answer.outcome.tries = attempt;
        // With tries ≤ 1 the first failure is final.
        if (attempt >= tries || !mayPass(result)) {
            return answer;
        }
        const auto wait = waitBefore(attempt + 1, result, waits);
        // A wait that would reach the deadline ends the fetch with the last failure instead of
        // sleeping.
        if (std::chrono::steady_clock::now() + wait >= deadline) {
            return answer;
        }
        std::this_thread::sleep_for(wait);
    }
}

// Replaces the waits under the lock; fetches already running keep the copy they took.
void setRetryWaitsForTesting(const RetryWaits& waits) {
    std::lock_guard lock(waitsStore().mutex);
    waitsStore().waits = waits;
}

} // namespace shibei::engine
