#pragma once

// Fetching one image: the request, its retries, and the test that the answer is an image.

#include <chrono>

#include "engine/outcome.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::engine {

struct ImageAnswer {
    // Saved: body is a whole 2xx answer that begins as an image, ready to be written. Failed: why
    // not (body empty). tries: the requests made.
    Outcome outcome;
    text::Bytes body;
};

// Fetches address, trying again up to tries - 1 times after a failure that may pass: a time-out,
// a reset or cut-off body, or the statuses 408, 429, 500, 502, 503 and 504. Waits 1 s before the
// second try and 3 s before each later one, or what Retry-After asks, up to 30 s.
// Thread: any; blocks it for the fetches and the waits.
ImageAnswer fetchImage(const text::Text& address, int tries);

// The outcome of a fetch that brought no usable answer (result.error is not None).
Outcome fetchFailure(const net::FetchResult& result);

// The waits between tries. The program never changes them; tests shorten them.
struct RetryWaits {
    std::chrono::milliseconds second{1000};
    std::chrono::milliseconds later{3000};
    std::chrono::milliseconds retryAfterCap{30000};
};
void setRetryWaitsForTesting(const RetryWaits& waits);

} // namespace shibei::engine
