#include "net/stall_watch.h"

#include <algorithm>

namespace shibei::net {

void StallWatch::arm(Clock::time_point now) {
    m_armed = true;
    m_armedAt = now;
    m_ring.fill(Sample{});
    m_lastSlot = 0;
    m_ring[0] = {0, m_total};
}

void StallWatch::record(std::int64_t slot) {
    // Slots that passed without a sample get the count of the last one: no more had arrived
    // when it was taken, so the window they bound holds at least as many bytes as it truly did.
    const std::uint64_t carried = m_ring[static_cast<std::size_t>(m_lastSlot) % RingSize].total;
    const std::int64_t firstGap = std::max(m_lastSlot + 1, slot - std::int64_t{RingSize} + 1);
    for (std::int64_t gap = firstGap; gap < slot; ++gap) {
        m_ring[static_cast<std::size_t>(gap) % RingSize] = {gap, carried};
    }
    m_ring[static_cast<std::size_t>(slot) % RingSize] = {slot, m_total};
    m_lastSlot = slot;
}

bool StallWatch::check(Clock::time_point now) {
    if (m_stalled) {
        return true;
    }
    if (!m_armed || m_window.count() <= 0 || m_minimum == 0) {
        return false;
    }
    const auto slotLength = std::max<std::chrono::nanoseconds::rep>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(m_window).count() / Slots);
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_armedAt);
    const std::int64_t slot = std::max<std::int64_t>(0, elapsed.count() / slotLength);
    if (slot > m_lastSlot) {
        record(slot);
    } else {
        m_ring[static_cast<std::size_t>(m_lastSlot) % RingSize].total = m_total;
    }
    // The latest sample of slot `old` was taken before (old + 1) slots, that is at least one
    // whole window before now.
    const std::int64_t old = m_lastSlot - std::int64_t{Slots} - 1;
    if (old < 0) {
        return false;
    }
    const Sample& then = m_ring[static_cast<std::size_t>(old) % RingSize];
    if (then.slot == old && m_total - then.total < m_minimum) {
        m_stalled = true;
    }
    return m_stalled;
}

std::size_t StallWatch::countHeader(char*, std::size_t size, std::size_t count, void* watch) {
    static_cast<StallWatch*>(watch)->received(size * count);
    return size * count;
}

int StallWatch::onProgress(void* watch, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<StallWatch*>(watch)->check(Clock::now()) ? 1 : 0;
}

int StallWatch::onConnected(void* watch, char*, char*, int, int) {
    static_cast<StallWatch*>(watch)->arm(Clock::now());
    return CURL_PREREQFUNC_OK;
}

int StallWatch::onResolveStart(void*, void*, void* watch) {
    static_cast<StallWatch*>(watch)->disarm();
    return 0;
}

} // namespace shibei::net
