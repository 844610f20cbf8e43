#include "engine/image_fetch.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>

#include "engine/image_check.h"

namespace shibei::engine {

namespace {

// Statuses that say "not now" rather than "not here".
constexpr std::array<int, 6> PassingStatuses = {408, 429, 500, 502, 503, 504};

struct WaitsStore {
    std::mutex mutex;
    RetryWaits waits;
};

// Never destroyed: detached workers may still wait while the process exits.
WaitsStore& waitsStore() {
    static auto* const instance = new WaitsStore;
    return *instance;
}

RetryWaits retryWaits() {
    std::lock_guard lock(waitsStore().mutex);
    return waitsStore().waits;
}

bool mayPass(const net::FetchResult& result) {
    if (result.error == net::FetchError::TimedOut || result.error == net::FetchError::Transfer) {
        return true;
    }
    return result.error == net::FetchError::None &&
           std::find(PassingStatuses.begin(), PassingStatuses.end(), result.status) !=
               PassingStatuses.end();
}

// The answer judged as an image, whole or not.
Outcome judge(const net::FetchResult& result) {
    if (result.error != net::FetchError::None) {
        return fetchFailure(result);
    }
    if (result.status < 200 || result.status > 299) {
        Outcome outcome = Outcome::failed(Failure::HttpStatus);
        outcome.status = result.status;
        return outcome;
    }
    if (result.body.empty()) {
        return Outcome::failed(Failure::EmptyAnswer);
    }
    if (!looksLikeImage(result.body)) {
        Outcome outcome = Outcome::failed(Failure::NotAnImage);
        outcome.contentType = result.contentType;
        return outcome;
    }
    return Outcome::saved(0);
}

std::chrono::milliseconds waitBefore(int nextTry, const net::FetchResult& last,
                                     const RetryWaits& waits) {
    if (last.retryAfter.count() > 0) {
        return std::min<std::chrono::milliseconds>(last.retryAfter, waits.retryAfterCap);
    }
    return nextTry == 2 ? waits.second : waits.later;
}

} // namespace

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
    case FetchError::TooManyRedirects:
        return Outcome::failed(Failure::TooManyRedirects);
    case FetchError::Session:
    case FetchError::Connect:
    case FetchError::None:
        break;
    }
    return Outcome::failed(Failure::ConnectionFailed);
}

ImageAnswer fetchImage(const text::Text& address, int tries) {
    const RetryWaits waits = retryWaits();
    ImageAnswer answer;
    for (int attempt = 1;; ++attempt) {
        net::FetchResult result = net::fetch(address);
        answer.outcome = judge(result);
        answer.outcome.tries = attempt;
        if (answer.outcome.kind == OutcomeKind::Saved) {
            answer.body = std::move(result.body);
            return answer;
        }
        if (attempt >= tries || !mayPass(result)) {
            return answer;
        }
        std::this_thread::sleep_for(waitBefore(attempt + 1, result, waits));
    }
}

void setRetryWaitsForTesting(const RetryWaits& waits) {
    std::lock_guard lock(waitsStore().mutex);
    waitsStore().waits = waits;
}

} // namespace shibei::engine
