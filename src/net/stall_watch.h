#pragma once

// StallWatch: the rule that ends a transfer which receives too little. Every byte that arrives,
// header or body, of every response of one fetch, is counted; a fetch whose last `window`
// brought fewer than `minimumBytes` is stalled.
//
// The window is a fixed ring of samples of the running count, one per slot of window / Slots,
// taken by libcurl's progress callback, which libcurl calls about once a second even when
// nothing arrives. The check is lenient by up to two slots: it compares with a sample at least
// one window old, so a fair server is never ended early.
//
// Connection set-up has its own limit: the window is armed only once a connection is ready to
// send its request (CURLOPT_PREREQFUNCTION), armed afresh on every redirect hop, and disarmed
// while a new name is resolved. Owned by one fetch; called on its thread only.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include <curl/curl.h>

namespace shibei::net {

class StallWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t Slots = 30;

    // A window of zero or less, or a minimum of zero, never stalls.
    StallWatch(std::chrono::milliseconds window, std::size_t minimumBytes)
        : m_window(window), m_minimum(minimumBytes) {}

    void received(std::size_t bytes) { m_total += bytes; }
    // A connection stands and its request is about to go: the window starts now.
    void arm(Clock::time_point now);
    // A name is being resolved for a new connection: the connection limit rules until arm().
    void disarm() { m_armed = false; }
    // Takes a sample; true when the transfer is to be ended. Once true, stays true.
    bool check(Clock::time_point now);

    bool stalled() const { return m_stalled; }
    std::uint64_t total() const { return m_total; }

    // The libcurl callbacks, each with a StallWatch as its user pointer.
    static std::size_t countHeader(char* data, std::size_t size, std::size_t count, void* watch);
    static int onProgress(void* watch, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int onConnected(void* watch, char*, char*, int, int);
    static int onResolveStart(void* resolver, void* reserved, void* watch);

private:
    struct Sample {
        std::int64_t slot = -1;
        std::uint64_t total = 0;
    };
    // Slots + 2: the current slot, the Slots before it, and the one a whole window back.
    static constexpr std::size_t RingSize = Slots + 2;

    void record(std::int64_t slot);

    std::chrono::milliseconds m_window;
    std::size_t m_minimum;
    std::uint64_t m_total = 0;
    bool m_armed = false;
    bool m_stalled = false;
    Clock::time_point m_armedAt;
    std::int64_t m_lastSlot = 0;
    std::array<Sample, RingSize> m_ring{};
};

} // namespace shibei::net
