#include "image_requests.h"

#include <QWebEngineUrlRequestInfo>

namespace shibei::render {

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
}

std::vector<ImageRequest> ImageRequests::images() const {
    std::lock_guard lock(m_mutex);
    return m_images;
}

qint64 ImageRequests::sinceLastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_clock.elapsed() - m_lastRequestAt;
}

void ImageRequests::clear() {
    std::lock_guard lock(m_mutex);
    m_images.clear();
    m_lastRequestAt = m_clock.elapsed();
}

} // namespace shibei::render
