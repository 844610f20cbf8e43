/*
 * Starts a program with fork and execv, its stdout and stderr on pipes whose read ends the parent
 * keeps, and follows it until it is reaped. finish drains both pipes through readSome, which polls
 * them together so a child filling either pipe is never left waiting, then collects the wait
 * status. m_reaped and m_status are shared by every call: once waitpid has returned an end, later
 * calls only return the stored status.
 */
#include "process.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shibei::testing {

namespace {

// Between fork and exec in a multi-threaded test process: async-signal-safe calls only.
[[noreturn]] void becomeChild(const std::string& program, char* const argv[],
                              const ChildProcess::Options& options, int outFd, int errFd) {
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::sigaction(signal, &defaultAction, nullptr);
    }
    // Set after the defaults, so a listed signal among those four stays ignored.
    struct sigaction ignoreAction = {};
    ignoreAction.sa_handler = SIG_IGN;
    for (const int signal : options.ignoredSignals) {
        ::sigaction(signal, &ignoreAction, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // 127 is also the status of a failed execv and the default in m_status, so a bad folder looks
    // like a child that never started.
    if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0) {
        ::_exit(127);
    }
    ::execv(program.c_str(), argv);
    ::_exit(127);
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options) {
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC closes these ends in the child on exec; dup2 has already copied the write ends to
    // descriptors 1 and 2.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    if (options.stdoutReaderGone) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }
    // The pointers point into program and arguments, which stay alive until execv copies them.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid == 0) {
        becomeChild(program, argv.data(), options, outPipe[1], errPipe[1]);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The write ends were closed just above, so the read ends see end of file once the child
    // closes its own.
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    m_reaped = m_pid < 0;
}

ChildProcess::~ChildProcess() {
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (const int fd : {m_outFd, m_errFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool ChildProcess::readSome() {
    // poll skips a negative descriptor, so an output that has ended is left out and never reported
    // as ready.
    pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    if (m_outFd < 0 && m_errFd < 0) {
        return false;
    }
    if (::poll(fds, 2, -1) < 0) {
        return false;
    }
    int* owners[2] = {&m_outFd, &m_errFd};
    std::string* sinks[2] = {&m_out, &m_err};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        // Zero means end of file; zero or an error closes that end for good.
        if (n > 0) {
            sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(fds[i].fd);
            *owners[i] = -1;
        }
    }
    return true;
}

bool ChildProcess::waitForStop() {
    if (m_reaped) {
        return false;
    }
    int status = 0;
    // WUNTRACED reports a stop as well as an end; only an end is stored and reaps the child.
    if (::waitpid(m_pid, &status, WUNTRACED) != m_pid) {
        return false;
    }
    if (WIFSTOPPED(status)) {
        return true;
    }
    m_reaped = true;
    m_status = status;
    return false;
}

void ChildProcess::sendSignal(int signal) const {
    if (!m_reaped) {
        ::kill(m_pid, signal);
    }
}

int ChildProcess::finish() {
    // Draining first lets a child that is blocked on a full pipe reach its end.
    while (readSome()) {
    }
    if (!m_reaped) {
        ::waitpid(m_pid, &m_status, 0);
        m_reaped = true;
    }
    return m_status;
}

pid_t endedProcessId() {
    // Reaped at once, so its id belongs to no process; if fork fails, -1 comes back.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return child;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder) {
    ChildProcess child(program, arguments, {workingFolder, {}, false});
    const int status = child.finish();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, child.out(), child.err()};
}

} // namespace shibei::testing
