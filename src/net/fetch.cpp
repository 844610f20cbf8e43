#include "net/fetch.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <curl/curl.h>

#include "net/address.h"
#include "net/body_sink.h"
#include "net/fetch_session.h"
#include "net/stall_watch.h"
#include "platform/platform.h"

namespace shibei::net {

namespace {

constexpr const char* UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* WebProtocols = "http,https";

FetchResult failure(FetchError error, std::string reason) {
    FetchResult result;
    result.error = error;
    result.reason = std::move(reason);
    return result;
}

// After each fetch the thread's handle is reset to no options: its connections stay, and no
// pointer into the finished fetch stays behind.
struct HandleReset {
    CURL* easy;
    explicit HandleReset(CURL* handle) : easy(handle) {}
    ~HandleReset() {
        // curl_easy_reset of libcurl 7.88 drops, without freeing it, the cookie file list that
        // CURLOPT_COOKIEFILE made; clearing it first frees it. The shared jar keeps its cookies.
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
        curl_easy_reset(easy);
    }
    HandleReset(const HandleReset&) = delete;
    HandleReset& operator=(const HandleReset&) = delete;
};

// What one attempt hands to libcurl's callbacks; lives on the fetching thread's stack.
struct Receiver {
    BodySink sink;
    StallWatch watch;
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* receiver) {
    auto* self = static_cast<Receiver*>(receiver);
    self->watch.received(size * count);
    return BodySink::write(data, size, count, &self->sink);
}

// timeLeft: of the address's whole time; ignoreLength: read to the close, whatever the
// Content-Length says. No CURLOPT_MAXFILESIZE: an announced length over the cap must not stop a
// body before it begins; the sink stops it at the cap.
bool setOptions(CURL* easy, const FetchSession& session, Jar jar, CURLU* url,
                const FetchLimits& limits, std::chrono::milliseconds timeLeft, bool ignoreLength,
                Receiver& receiver, char* errorText) {
    // The share goes first: the cookie engine switched on below then uses the shared jar.
    bool ok = curl_easy_setopt(easy, CURLOPT_SHARE, session.share(jar)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CURLU, url) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, WebProtocols) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, WebProtocols) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, UserAgent) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, session.headers()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long{limits.maxRedirects}) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT,
                                static_cast<long>(limits.connectTimeout.count())) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                                static_cast<long>(std::max<std::chrono::milliseconds::rep>(
                                    1, timeLeft.count()))) == CURLE_OK;
    if (ignoreLength) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receiveBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &receiver) == CURLE_OK;
    // The stall rule (see StallWatch) instead of libcurl's averaged low-speed rule.
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &StallWatch::countHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &receiver.watch) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok =
        ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &StallWatch::onProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &receiver.watch) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &StallWatch::onConnected) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQDATA, &receiver.watch) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION,
                                &StallWatch::onResolveStart) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, &receiver.watch) == CURLE_OK;
    if (!limits.caFile.empty()) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, limits.caFile.c_str()) == CURLE_OK;
    }
    return ok;
}

// What a finished transfer means for the caller. Only Transfer, TimedOut and TooLarge keep a body:
// every other failure happened before the final response's body began.
FetchError errorOf(CURLcode code, CURL* easy, const Receiver& receiver) {
    const BodySink& sink = receiver.sink;
    switch (code) {
    case CURLE_OK:
        return FetchError::None;
    case CURLE_ABORTED_BY_CALLBACK:
        return receiver.watch.stalled() ? FetchError::TimedOut : FetchError::Transfer;
    case CURLE_UNSUPPORTED_PROTOCOL: {
        // Also what libcurl says of an answer that is not HTTP at all (no status line): only
        // after a redirect does it mean a refused scheme.
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status >= 300 && status < 400 ? FetchError::UnsupportedScheme : FetchError::Transfer;
    }
    case CURLE_TOO_MANY_REDIRECTS:
        return FetchError::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
        return FetchError::TooLarge;
    case CURLE_WRITE_ERROR:
        if (sink.overCap()) {
            return FetchError::TooLarge;
        }
        if (sink.stopped()) {
            return FetchError::Stopped;
        }
        return sink.outOfMemory() ? FetchError::OutOfMemory : FetchError::Transfer;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return FetchError::HostNotFound;
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
        return platform::connectionRefused(osError) ? FetchError::Refused : FetchError::Connect;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return FetchError::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchError::TimedOut;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
        return FetchError::Session;
    default:
        return FetchError::Transfer;
    }
}

// Status, content type and Retry-After of the final response, read before the handle is reset.
void readResponseInfo(CURL* easy, FetchResult& result) {
    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
        result.status = static_cast<int>(status);
    }
    const char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
        result.contentType = type;
    }
    const char* address = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK &&
        address != nullptr && result.status != 0) {
        result.finalAddress = address;
    }
    curl_off_t retryAfter = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
        result.retryAfter = std::chrono::seconds(retryAfter);
    }
}

bool setExtras(CURL* easy, const FetchExtras* extras) {
    if (extras == nullptr) {
        return true;
    }
    bool ok = extras->userAgent.empty() ||
              curl_easy_setopt(easy, CURLOPT_USERAGENT, extras->userAgent.c_str()) == CURLE_OK;
    ok = ok && (extras->referer.empty() ||
                curl_easy_setopt(easy, CURLOPT_REFERER, extras->referer.c_str()) == CURLE_OK);
    return ok;
}

// libcurl 7.88 refuses a response whose Content-Length is negative or not a number
// (CURLE_WEIRD_SERVER_REPLY with this message) before its body begins.
bool unreadableLength(CURLcode code, const char* errorText) {
    constexpr std::string_view Invalid = "Invalid Content-Length";
    return code == CURLE_WEIRD_SERVER_REPLY &&
           std::strncmp(errorText, Invalid.data(), Invalid.size()) == 0;
}

FetchResult fetchWith(const text::Text& address, const FetchOptions& options) {
    const FetchExtras* extras = options.extras;
    SplitAddress split = splitAddress(address);
    if (split.error != FetchError::None) {
        return failure(split.error, std::move(split.reason));
    }
    FetchSession* session = FetchSession::open();
    if (session == nullptr) {
        return failure(FetchError::Session, "the web session cannot be opened");
    }
    CURL* easy = session->threadHandle();
    if (easy == nullptr) {
        return failure(FetchError::Session, "no transfer handle for this thread");
    }

    const FetchLimits limits = fetchLimits();
    auto deadline = StallWatch::Clock::now() + limits.addressTimeout;
    if (options.deadline && *options.deadline < deadline) {
        deadline = *options.deadline;
    }
    // A length that cannot be read only sizes the reads: the body is then read again, once, to
    // the close of the connection, within what is left of the address's time.
    for (bool ignoreLength = false;; ignoreLength = true) {
        const auto timeLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - StallWatch::Clock::now());
        if (timeLeft.count() <= 0) {
            return failure(FetchError::TimedOut, "no time left for the address");
        }
        Receiver receiver{BodySink(limits.maxBodyBytes, easy, options.target),
                          StallWatch(limits.stallWindow, limits.stallBytes)};
        char errorText[CURL_ERROR_SIZE] = {};
        const HandleReset reset(easy);
        // A fetch on a browser's behalf goes with the browser's cookies, any other with the
        // session's.
        const Jar jar = extras != nullptr ? Jar::Browser : Jar::Session;
        if (!setOptions(easy, *session, jar, split.url.get(), limits, timeLeft, ignoreLength,
                        receiver, errorText) ||
            !setExtras(easy, extras)) {
            return failure(FetchError::Session, "the transfer cannot be set up");
        }
        const CURLcode code = curl_easy_perform(easy);
        if (!ignoreLength && unreadableLength(code, errorText)) {
            continue;
        }

        FetchResult result;
        result.error = errorOf(code, easy, receiver);
        result.whole = code == CURLE_OK;
        if (result.error == FetchError::None || result.error == FetchError::Transfer ||
            result.error == FetchError::TimedOut || result.error == FetchError::TooLarge ||
            result.error == FetchError::OutOfMemory) {
            result.body = receiver.sink.take();
        }
        if (receiver.watch.stalled()) {
            result.reason = "fewer than " + std::to_string(limits.stallBytes) + " bytes in " +
                            std::to_string(limits.stallWindow.count()) + " ms";
        } else if (code != CURLE_OK) {
            result.reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        }
        readResponseInfo(easy, result);
        return result;
    }
}

} // namespace

FetchResult fetch(const text::Text& address) {
    return fetchWith(address, {});
}

FetchResult fetch(const text::Text& address, const FetchExtras& extras) {
    FetchOptions options;
    options.extras = &extras;
    return fetchWith(address, options);
}

FetchResult fetch(const text::Text& address, const FetchOptions& options) {
    return fetchWith(address, options);
}

text::Bytes fetchUrl(const text::Text& address) {
    return fetch(address).body;
}

} // namespace shibei::net
