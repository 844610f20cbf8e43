#include "platform/platform.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/windows/wide.h"

namespace shibei::platform {

namespace {

using ExitCalls = std::vector<std::pair<void (*)(void*), void*>>;

// Called by the system as a thread ends with the thread's list, which it then owns.
void WINAPI runExitCalls(void* list) {
    auto* calls = static_cast<ExitCalls*>(list);
    if (calls != nullptr) {
        for (const auto& [fn, value] : *calls) {
            fn(value);
        }
        delete calls;
    }
}

DWORD exitCallsSlot() {
    static const DWORD slot = ::FlsAlloc(runExitCalls);
    return slot;
}

// Set once by installInterruptHandler, before any thread starts; read by the handler.
void (*g_cleanup)() = nullptr;

// The system runs this on a thread of its own while the workers go on: the cleanup waits for
// their file changes in flight, then the process ends at once, as an unhandled Ctrl+C ends it.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_cleanup();
        ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void atThreadExit(void (*fn)(void*), void* value) {
    const DWORD slot = exitCallsSlot();
    if (slot == FLS_OUT_OF_INDEXES) {
        return;
    }
    auto* calls = static_cast<ExitCalls*>(::FlsGetValue(slot));
    if (calls == nullptr) {
        calls = new ExitCalls;
        ::FlsSetValue(slot, calls);
    }
    calls->emplace_back(fn, value);
}

ProcessId currentProcessId() {
    return ::GetCurrentProcessId();
}

bool processIsGone(ProcessId id) {
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        // Access denied: it runs under another user. Only an id that names no process is gone.
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    // A handle that someone still holds keeps an ended process's id from being reused.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

bool connectionRefused(long osError) {
    return osError == WSAECONNREFUSED;
}

void installInterruptHandler(void (*cleanup)()) {
    g_cleanup = cleanup;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void ignoreBrokenPipes() {}

InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;

void sleepInHandler(long nanoseconds) {
    ::Sleep(static_cast<DWORD>((nanoseconds + 999'999) / 1'000'000));
}

void removeFileInHandler(const char* path) {
    ::DeleteFileW(windows::longPathOf(path).c_str());
}

} // namespace shibei::platform
