/*
 * Paces requests to each host: started stores the earliest time of that host's next start, and
 * waitMs reports how long remains until then. hostOfAddress gives the lowered host key for http
 * and https addresses.
 */
#include "engine/host_pace.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace shibei::engine {

HostPace::HostPace(double seconds, std::uint32_t seed)
    : m_seconds(std::clamp(seconds, 0.0, MaxWaitSeconds)), m_random(seed) {}

std::int64_t HostPace::gapMs(double seconds, double unit) {
    // The factor runs from 0.5 to 1.5: with 2 seconds and unit 0.25, the gap is llround(2 × 0.75 ×
    // 1000) = 1500 ms.
    const double factor = 0.5 + std::clamp(unit, 0.0, 1.0);
    return static_cast<std::int64_t>(std::llround(seconds * factor * 1000));
}

std::int64_t HostPace::waitMs(const std::string& host, std::int64_t nowMs) const {
    const auto next = m_next.find(host);
    return next == m_next.end() ? 0 : std::max<std::int64_t>(0, next->second - nowMs);
}

void HostPace::started(const std::string& host, std::int64_t nowMs) {
    // With no pace, nothing is recorded, so waitMs stays 0 for every host.
    if (m_seconds <= 0) {
        return;
    }
    const double unit = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    m_next[host] = nowMs + gapMs(m_seconds, unit);
}

std::string hostOfAddress(const text::Text& address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    std::string lowerScheme = address.substr(0, scheme);
    std::transform(lowerScheme.begin(), lowerScheme.end(), lowerScheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowerScheme != "http" && lowerScheme != "https") {
        return {};
    }
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    std::string host = address.substr(start, end - start);
    if (const std::size_t user = host.rfind('@'); user != std::string::npos) {
        host.erase(0, user + 1);
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

} // namespace shibei::engine
