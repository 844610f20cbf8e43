#include "image_requests.h"

#include <QWebEngineUrlRequestInfo>

#include <algorithm>
#include <chrono>

namespace shibei::render {

namespace {

QString pendingKey(const QUrl& address) {
    return address.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

// What the page waits for before it shows its content. Images, fonts and media are left out:
// they do not change the document, and a lazy page asks for many of them as it is scrolled.
bool bringsContent(QWebEngineUrlRequestInfo::ResourceType type) {
    return type == QWebEngineUrlRequestInfo::ResourceTypeXhr ||
           type == QWebEngineUrlRequestInfo::ResourceTypeScript ||
           type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
}

double epochMs() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(now).count();
}

// A redirected request shows as one whose last hop began after it left: without a redirect, the
// renderer stamps the start before the interceptor sees the request (0.3 to 5 ms before, on
// loopback), and both processes read one clock.
constexpr double RedirectGapMs = 1.0;
// The next hop leaves before the renderer follows the redirect and stamps it.
constexpr double HopLateMs = 2.0;

} // namespace

ImageRequests::ImageRequests(bool loopbackOnly, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_loopbackOnly(loopbackOnly) {
    m_clock.start();
}

void ImageRequests::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl address = info.requestUrl();
    const bool web =
        address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https");
    if (m_loopbackOnly && web && address.host() != QLatin1String("127.0.0.1")) {
        info.block(true);
        return;
    }
    std::lock_guard lock(m_mutex);
    m_lastRequestAt = m_clock.elapsed();
    if (web && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage &&
        m_images.size() < MaxRecorded) {
        m_images.push_back({address, info.initiator()});
    }
    if (web && bringsContent(info.resourceType())) {
        if (m_pending.size() >= MaxPending) {
            m_pending.erase(m_pending.begin());
        }
        m_pending.push_back({pendingKey(address), info.resourceType(), info.initiator(),
                             m_lastRequestAt, epochMs()});
    }
}

std::vector<ImageRequest> ImageRequests::images() const {
    std::lock_guard lock(m_mutex);
    return m_images;
}

qint64 ImageRequests::sinceLastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_clock.elapsed() - m_lastRequestAt;
}

int ImageRequests::pending(qint64 capMs) const {
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock.elapsed();
    return static_cast<int>(
        std::count_if(m_pending.begin(), m_pending.end(),
                      [&](const Pending& p) { return now - p.leftAt < capMs; }));
}

void ImageRequests::finished(const std::vector<FinishedRequest>& requests) {
    std::lock_guard lock(m_mutex);
    for (const FinishedRequest& request : requests) {
        const QString key = pendingKey(QUrl(request.address));
        const auto first = std::find_if(m_pending.begin(), m_pending.end(),
                                        [&](const Pending& p) { return p.address == key; });
        if (first == m_pending.end()) {
            continue;
        }
        const Pending asked = *first;
        m_pending.erase(first);
        if (request.fetchedAt <= asked.leftAtEpoch + RedirectGapMs) {
            continue;
        }
        auto hop = m_pending.end();
        for (auto p = m_pending.begin(); p != m_pending.end(); ++p) {
            if (p->type == asked.type && p->initiator == asked.initiator &&
                p->leftAtEpoch > asked.leftAtEpoch &&
                p->leftAtEpoch <= request.fetchedAt + HopLateMs &&
                (hop == m_pending.end() || p->leftAtEpoch > hop->leftAtEpoch)) {
                hop = p;
            }
        }
        if (hop != m_pending.end()) {
            m_pending.erase(hop);
        }
    }
}

void ImageRequests::clear() {
    std::lock_guard lock(m_mutex);
    m_images.clear();
    m_pending.clear();
    m_lastRequestAt = m_clock.elapsed();
}

} // namespace shibei::render
