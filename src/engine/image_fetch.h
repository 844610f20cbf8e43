#pragma once

// Fetching one image: the request, its retries, and the test that the answer is an image. The
// bytes stream to a temporary file beside the image's name as they arrive; memory holds only
// their first ImageHeadBytes, by which they are judged, whatever the image's size.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/files.h"
#include "engine/image_size.h"
#include "engine/outcome.h"
#include "net/fetch.h"
#include "text/sha256.h"
#include "text/text.h"

namespace shibei::engine {

// The body of one image on its way to the disk. The first bytes of a 2xx body must begin an
// image file (image_check.h); they and the rest go to a temporary file in the folder of
// `beside`, which is created only then (with the folders above it when asked). The bytes of any
// other status are dropped. The sha256 and the picture's size are read from the bytes as they
// pass only for a record (forRecord): a page job keeps none. Thread: the fetching thread.
class ImageReceiver : public net::BodyTarget {
public:
    ImageReceiver(text::Text beside, bool makeFolder, bool forRecord);

    bool begin(int status) override;
    bool take(const char* data, std::size_t size) override;
    // Forgets a body that came before: a new try begins. False when the file cannot be emptied.
    bool restart();

    // After a fetch whose body ended whole: judges a body shorter than the head. False when it
    // is no image or could not be written (see stopReason).
    bool finish();
    // Why the receiver stopped or refused the body: NotAnImage, or a write failure.
    Failure stopReason() const { return m_stopReason; }
    std::uint64_t bytes() const { return m_bytes; }       // written to the file
    std::uint64_t received() const { return m_received; } // of the 2xx body
    // Of the whole body; ends the hash. Empty unless forRecord.
    std::string sha256() { return m_forRecord ? m_hash.hex() : std::string(); }
    // The picture's own size, read from the body as it passed; nullopt for video, or unless
    // forRecord.
    std::optional<ImageSize> size() const { return m_size.size(); }
    // ".jpg", ".png", ...: what the first bytes say.
    std::string_view extension() const { return m_extension; }
    // Puts the finished file under path, in the folder of `beside`.
    WriteResult commit(const text::Text& path) { return m_file.commit(path); }

private:
    bool write(const char* data, std::size_t size);

    text::Text m_beside;
    bool m_makeFolder;
    bool m_forRecord;
    TemporaryFile m_file;
    bool m_keeping = false; // a 2xx body is arriving
    std::string m_head;     // the first bytes, until they are judged
    bool m_judged = false;
    std::string_view m_extension;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_received = 0;
    text::Sha256 m_hash;
    ImageSizeReader m_size;
    Failure m_stopReason = Failure::None;
};

struct ImageAnswer {
    // True when the receiver holds a whole 2xx image, ready to commit.
    bool usable = false;
    Outcome outcome; // when not usable: why not (a failure)
    int tries = 0;   // the requests made
};

// Fetches address into the receiver, trying again up to tries - 1 times after a failure that
// may pass: a time-out, a reset or cut-off body, or the statuses 408, 429, 500, 502, 503 and
// 504. Waits 1 s before the second try and 3 s before each later one, or what Retry-After asks,
// up to 30 s. All tries share the address's one bound (FetchLimits::addressTimeout): no try or
// wait goes past it. Thread: any; blocks it for the fetches and the waits.
// With extras, each request goes out as the browser that showed the image's page would send it.
ImageAnswer fetchImage(const text::Text& address, int tries, const net::FetchExtras* extras,
                       ImageReceiver& receiver);

// Why a file could not be written, as an image's failure.
Failure failureOfWrite(WriteError error);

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
