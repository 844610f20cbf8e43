#include "engine/interrupt_cleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace shibei::engine {

namespace {

// A slot's life: a writer takes a free slot (Claimed), copies its path in and arms it; it frees
// the slot again after its rename. The removal (a handler, or a shutdown) takes an armed slot for
// good (Removing) before it reads the path, so no writer can reuse the slot under it.
enum SlotState : int { Free, Claimed, Armed, Removing };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "the handlers may only use lock-free atomics");

// As many writes as the program ever runs at once, with room to spare.
constexpr int SlotCount = 64;
Slot slots[SlotCount];

constexpr int Interrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Runs on whichever thread the signal reaches, maybe inside a write of that very thread: only
// async-signal-safe calls. The signal stays blocked while the handler runs, so the raise takes
// effect, with the default action, as the handler returns.
void onInterrupt(int signal) {
    removeTemporariesBeingWritten();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

bool startedIgnored(int signal) {
    struct sigaction current = {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

void removeTemporariesBeingWritten() {
    for (Slot& slot : slots) {
        int armed = Armed;
        if (slot.state.compare_exchange_strong(armed, Removing)) {
            ::unlink(slot.path);
        }
    }
}

void installSignalHandling() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    // One interrupt at a time per thread: a second one waits and finds the work done.
    sigemptyset(&action.sa_mask);
    for (const int signal : Interrupts) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : Interrupts) {
        if (!startedIgnored(signal)) {
            ::sigaction(signal, &action, nullptr);
        }
    }
    // From the first line on: the command line prints its first link before any fetch, and a
    // reader of its output that has gone must not cost the images of the jobs.
    std::signal(SIGPIPE, SIG_IGN);
}

RemovedOnInterrupt::RemovedOnInterrupt(const std::string& path) : m_slot(-1) {
    if (path.size() >= PATH_MAX) {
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
