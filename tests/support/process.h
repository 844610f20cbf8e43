#pragma once

// Runs a program as a child process: to its end, collecting its exit status, stdout and stderr,
// or driven by the test while it runs (see it stop, signal it, wait for its end).

#include <string>
#include <vector>

#include <sys/types.h>

namespace shibei::testing {

struct ProcessResult {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The child starts as from a shell, whatever the test process did to its own signals: every
// signal unblocked, SIGINT, SIGTERM, SIGHUP and SIGPIPE at their default action (cpp-httplib
// ignores SIGPIPE in the test process, and ignoring is inherited across exec). Its stdin is
// /dev/null.
class ChildProcess {
public:
    struct Options {
        std::string workingFolder;       // empty: the test's own
        std::vector<int> ignoredSignals; // ignored from the start, as under nohup
        bool stdoutReaderGone = false;   // stdout is a pipe whose reader has already gone
    };

    // Arguments are passed as they are (no shell).
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const Options& options);
    // Kills and reaps a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits until the child stops (SIGSTOP and the like); false when it ends first.
    bool waitForStop();
    void sendSignal(int signal) const;
    // Reads both outputs to their end and waits for the child: its wait status (on Windows, its
    // exit code).
    int finish();

    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }

private:
    // Waits for output and reads what came; false when both outputs have ended.
    bool readSome();

    pid_t m_pid = -1;
#ifdef _WIN32
    void* m_process = nullptr; // the child's HANDLE; its pipes' read ends below, as HANDLEs
    void* m_outPipe = nullptr;
    void* m_errPipe = nullptr;
#else
    int m_outFd = -1;
    int m_errFd = -1;
#endif
    std::string m_out;
    std::string m_err;
    // A child that could not be started counts as one that exec failed for.
    bool m_reaped = true;
    int m_status = 127 << 8;
};

// The id of a child process that has started and ended (and was reaped): no process has it
// until the system hands it out again.
pid_t endedProcessId();

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder = {});

} // namespace shibei::testing
