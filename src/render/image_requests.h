#pragma once

// The requests a page makes, seen as they leave: every image request of the page and its frames
// (cross-origin frames included, which the page's scripts cannot read), and the moment of the
// last request of any kind, by which the collector tells that the page has gone quiet.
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

class ImageRequests : public QWebEngineUrlRequestInterceptor {
public:
    // Every growing buffer has a limit: requests past it are not recorded (still made).
    static constexpr std::size_t MaxRecorded = 20000;

    // loopbackOnly: every request to a host other than 127.0.0.1 is blocked (tests).
    explicit ImageRequests(bool loopbackOnly, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    std::vector<ImageRequest> images() const;
    // Milliseconds since the last request of any kind (or since this log was made).
    qint64 sinceLastRequest() const;
    // Forgets what was seen: a new page begins.
    void clear();

private:
    const bool m_loopbackOnly;
    mutable std::mutex m_mutex;
    std::vector<ImageRequest> m_images;
    QElapsedTimer m_clock;
    qint64 m_lastRequestAt = 0;
};

} // namespace shibei::render
