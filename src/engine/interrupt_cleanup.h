#pragma once

// What the process does on the signals that end it from outside. An interrupt (Ctrl-C, a
// terminal that closes, a polite kill) removes the temporary files that writes have open, then
// ends the process as the signal would have; a reader or a peer that has gone costs a failed
// write, never the process.

#include <string>

#include "platform/platform.h"

namespace shibei::engine {

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and a closing console on Windows) remove every
// temporary file registered below, then end the process by that same signal (a shell sees 128 +
// its number). A signal that the process was started with ignored (nohup, a background job of a
// script) stays ignored. SIGPIPE is ignored. Call it first thing in main(), before any thread
// starts.
void installSignalHandling();

// Removes every temporary file registered below, for a process that is about to end without its
// writes finishing (the window's shutdown ends at once, jobs and all): closes the gate of
// FileChange, waits for the changes in flight, then removes. Async-signal-safe, any thread but
// one inside a FileChange; the slots stay taken and the gate closed, so end the process right
// after.
void removeTemporariesBeingWritten();

// The creation of a temporary file, and the rename of a finished one onto its name, each run
// inside a FileChange. An interrupt first closes the gate (no FileChange is allowed from then
// on), then waits for the ones in flight to end (up to a few seconds), then removes the
// temporaries: so after an interrupt no transfer creates a temporary or renames an image, and
// every temporary is gone before the process ends. The interrupt signals are blocked on the
// thread while its change runs, so a handler never waits for its own thread.
class FileChange {
public:
    FileChange();
    ~FileChange();
    FileChange(const FileChange&) = delete;
    FileChange& operator=(const FileChange&) = delete;

    // False once an interrupt has begun: make no change.
    bool allowed() const { return m_allowed; }

private:
    platform::InterruptsHeld m_held; // first in, last out: around the count of changes in flight
    bool m_allowed;
};

// Registers a temporary file's path for the interrupt handlers for as long as it lives; any
// thread. Create it before the file is created and destroy it once the file is renamed or
// removed. The table is fixed (no allocation in the handler): when it is full, or the path does
// not fit a slot, the file goes unregistered. Such a file, and one whose creation was still in
// flight on another thread as the handler ran, outlives the process; the sweep of the next save
// into the folder (stale_temporaries.h) removes it, since its process is gone by then.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(const std::string& path);
    ~RemovedOnInterrupt();
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

private:
    int m_slot; // -1 when unregistered
};

} // namespace shibei::engine
