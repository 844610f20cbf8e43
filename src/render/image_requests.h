#pragma once

// The requests a page makes, seen as they leave: every image request of the page and its frames
// (cross-origin frames included, which the page's scripts cannot read), the moment of the last
// request of any kind, and the requests that bring content (scripts, XHR and fetch, frame
// documents) still waiting for their answers, by which the collector tells that the page has gone
// quiet. The interceptor sees no answer: the collector tells it which requests have finished, as
// the page's performance timeline lists them.
//
// Thread: WebEngine calls interceptRequest on the thread that made the page; the readers run
// there too. The mutex keeps the log sound should a later Qt call it from its IO thread.

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <mutex>
#include <vector>

namespace shibei::render {

struct ImageRequest {
    QUrl address;
    QUrl initiator; // the origin of the frame that asked for it
};

// A request as the page's performance timeline lists it once its answer is complete.
struct FinishedRequest {
    QString address;      // the address it was asked for, before any redirect
    double fetchedAt = 0; // when its last hop began: milliseconds since the Unix epoch
};

class ImageRequests : public QWebEngineUrlRequestInterceptor {
public:
    // Every growing buffer has a limit: requests past it are not recorded (still made).
    static constexpr std::size_t MaxRecorded = 20000;
    // Past this many unanswered requests, the oldest is forgotten for the newest.
    static constexpr std::size_t MaxPending = 2000;

    // loopbackOnly: every request to a host other than 127.0.0.1 is blocked (tests).
    explicit ImageRequests(bool loopbackOnly, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    std::vector<ImageRequest> images() const;
    // Milliseconds since the last request of any kind (or since this log was made).
    qint64 sinceLastRequest() const;
    // The requests that bring content which left less than capMs ago and have not finished: one
    // that waits longer (a long poll, a request the page gave up) holds nobody any more.
    int pending(qint64 capMs) const;
    // Each finishes the oldest pending request of its address. The timeline names a redirected
    // request by its first address only, while the interceptor saw each hop leave: where the
    // last hop began after the request left, the hop of the same kind and frame that left last
    // before that moment finishes too (one hop; a longer chain waits for the cap).
    void finished(const std::vector<FinishedRequest>& requests);
    // Forgets what was seen: a new page begins.
    void clear();

private:
    struct Pending {
        QString address; // as finished() names it: without its fragment, fully encoded
        int type = 0;    // QWebEngineUrlRequestInfo::ResourceType
        QUrl initiator;
        qint64 leftAt = 0;      // on m_clock
        double leftAtEpoch = 0; // milliseconds since the Unix epoch, the timeline's clock
    };

    const bool m_loopbackOnly;
    mutable std::mutex m_mutex;
    std::vector<ImageRequest> m_images;
    std::vector<Pending> m_pending; // in the order they left
    QElapsedTimer m_clock;
    qint64 m_lastRequestAt = 0;
};

} // namespace shibei::render
