#include "engine/interrupt_cleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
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
        const timespec pause = {0, ChangeWaitStepNs};
        ::nanosleep(&pause, nullptr);
    }
}

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : Interrupts) {
        sigaddset(&set, signal);
    }
    return set;
}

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
    waitForChangesInFlight();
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

static_assert(sizeof(sigset_t) <= 128, "FileChange keeps the mask in 128 bytes");

FileChange::FileChange() {
    const sigset_t interrupts = interruptSet();
    ::pthread_sigmask(SIG_BLOCK, &interrupts, reinterpret_cast<sigset_t*>(m_mask));
    // Dekker's pattern with the handler: either it sees this change in flight and waits, or this
    // change sees the gate closed.
    changesInFlight.fetch_add(1);
    m_allowed = !closing.load();
}

FileChange::~FileChange() {
    changesInFlight.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(m_mask), nullptr);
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
