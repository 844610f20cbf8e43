#pragma once

// The spacing of the pages asked of one host (the command line's --wait, 批量下载's wait field):
// a site that counts the pages a client asks for in a short time answers a quick run with its
// verification. Each gap is drawn afresh between half and one and a half times the wait, as
// wget's --random-wait does, so that the pages come at no regular beat; pages of other hosts are
// not held by it.
//
// Thread: the one that schedules the pages (the web engine's, the command line's main thread).

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "text/text.h"

namespace shibei::engine {

// The longest wait that may be asked for, seconds.
inline constexpr double MaxWaitSeconds = 3600;

class HostPace {
public:
    // seconds: the mean gap between two pages of one host; 0: none.
    explicit HostPace(double seconds = 0, std::uint32_t seed = std::random_device{}());

    // How long a page of host must still wait at nowMs (any steady clock); 0: it may start.
    std::int64_t waitMs(const std::string& host, std::int64_t nowMs) const;
    // A page of host starts at nowMs: the next one waits a fresh gap.
    void started(const std::string& host, std::int64_t nowMs);

    // The gap for a draw of unit in [0, 1): from 0.5 to 1.5 times seconds, milliseconds.
    static std::int64_t gapMs(double seconds, double unit);

private:
    double m_seconds;
    std::mt19937 m_random;
    // When each host's next page may start; one entry per host of the run.
    std::map<std::string, std::int64_t> m_next;
};

// The host an address asks, with its port where it names one, in lower case ("shop.test:8080");
// empty for what is no http(s) address. What a site counts its visitors' pages by.
std::string hostOfAddress(const text::Text& address);

} // namespace shibei::engine
