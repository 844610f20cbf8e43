#include "engine/interrupt_cleanup.h"

#include <atomic>
#include <cstring>

namespace shibei::engine {

namespace {

// A slot's life: a writer takes a free slot (Claimed), copies its path in and arms it; it frees
// the slot again after its rename. The removal (a handler, or a shutdown) takes an armed slot for
// good (Removing) before it reads the path, so no writer can reuse the slot under it.
enum SlotState : int { Free, Claimed, Armed, Removing };

struct Slot {
    std::atomic<int> state{Free};
    char path[platform::MaxHandlerPath];
};

static_assert(std::atomic<int>::is_always_lock_free, "the handlers may only use lock-free atomics");

// As many writes as the program ever runs at once, with room to spare.
constexpr int SlotCount = 64;
Slot slots[SlotCount];

// The gate of FileChange: closed by the first interrupt; the changes in flight.
std::atomic<bool> closing{false};
std::atomic<int> changesInFlight{0};
static_assert(std::atomic<bool>::is_always_lock_free);

// How long an interrupt waits for the changes in flight: a creation or a rename takes far less,
// even on a loaded disk; a thread stopped by a debugger must not keep the process alive.
constexpr long ChangeWaitSteps = 5000;
constexpr long ChangeWaitStepNs = 1'000'000;

void waitForChangesInFlight() {
    closing.store(true);
    for (long step = 0; step < ChangeWaitSteps && changesInFlight.load() > 0; ++step) {
        platform::sleepInHandler(ChangeWaitStepNs);
    }
}

} // namespace

void removeTemporariesBeingWritten() {
    waitForChangesInFlight();
    for (Slot& slot : slots) {
        int armed = Armed;
        if (slot.state.compare_exchange_strong(armed, Removing)) {
            platform::removeFileInHandler(slot.path);
        }
    }
}

void installSignalHandling() {
    platform::installInterruptHandler(removeTemporariesBeingWritten);
}

FileChange::FileChange() {
    // Dekker's pattern with the handler: either it sees this change in flight and waits, or this
    // change sees the gate closed.
    changesInFlight.fetch_add(1);
    m_allowed = !closing.load();
}

FileChange::~FileChange() {
    changesInFlight.fetch_sub(1);
}

RemovedOnInterrupt::RemovedOnInterrupt(const std::string& path) : m_slot(-1) {
    if (path.size() >= platform::MaxHandlerPath) {
        return;
    }
    for (int i = 0; i < SlotCount; ++i) {
        int free = Free;
        if (slots[i].state.compare_exchange_strong(free, Claimed)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(Armed);
            m_slot = i;
            return;
        }
    }
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    if (m_slot < 0) {
        return;
    }
    // Fails only when a handler has taken the slot; the process is ending then.
    int armed = Armed;
    slots[m_slot].state.compare_exchange_strong(armed, Free);
}

} // namespace shibei::engine
