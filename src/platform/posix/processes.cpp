#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace shibei::platform {

namespace {

// Owned by its thread; its destructor runs the calls as the thread ends.
struct ExitCalls {
    std::vector<std::pair<void (*)(void*), void*>> calls;
    ~ExitCalls() {
        for (const auto& [fn, value] : calls) {
            fn(value);
        }
    }
};

thread_local ExitCalls t_exitCalls;

constexpr int Interrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Set once by installInterruptHandler, before any thread starts; read by the handler.
void (*g_cleanup)() = nullptr;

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
    g_cleanup();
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

void atThreadExit(void (*fn)(void*), void* value) {
    t_exitCalls.calls.emplace_back(fn, value);
}

ProcessId currentProcessId() {
    return ::getpid();
}

bool processIsGone(ProcessId id) {
    // EPERM means the process exists under another user: only ESRCH says that it is gone.
    return ::kill(id, 0) != 0 && errno == ESRCH;
}

bool connectionRefused(long osError) {
    return osError == ECONNREFUSED;
}

void installInterruptHandler(void (*cleanup)()) {
    g_cleanup = cleanup;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    // One interrupt at a time per thread: a second one waits and finds the work done.
    action.sa_mask = interruptSet();
    for (const int signal : Interrupts) {
        if (!startedIgnored(signal)) {
            ::sigaction(signal, &action, nullptr);
        }
    }
    // From the first line on: the command line prints its first link before any fetch, and a
    // reader of its output that has gone must not cost the images of the jobs.
    std::signal(SIGPIPE, SIG_IGN);
}

void ignoreBrokenPipes() {
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        std::signal(SIGPIPE, SIG_IGN);
    }
}

static_assert(sizeof(sigset_t) <= 128, "InterruptsHeld keeps the mask in 128 bytes");

InterruptsHeld::InterruptsHeld() {
    const sigset_t interrupts = interruptSet();
    ::pthread_sigmask(SIG_BLOCK, &interrupts, reinterpret_cast<sigset_t*>(m_mask));
}

InterruptsHeld::~InterruptsHeld() {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(m_mask), nullptr);
}

void sleepInHandler(long nanoseconds) {
    const timespec pause = {nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
    ::nanosleep(&pause, nullptr);
}

void removeFileInHandler(const char* path) {
    ::unlink(path);
}

} // namespace shibei::platform
