/*
 * Measures child processes and the memory of process trees. runChild forks and sends the child's
 * standard streams to /dev/null, then runs arguments[0] by path. It times the run from just before
 * the fork to the end of the wait. With treeMemory it polls wait4 without blocking every 100 ms,
 * and on each poll adds up the proportional set size of the child's whole tree. treePssKiB maps
 * each process to its parent from /proc, grows the set of descendants from root, and sums the Pss
 * line of each one's smaps_rollup.
 */
#include "support/child_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace shibei::bench {

namespace {

// The parent of each process, from /proc/PID/stat.
std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> found;
    std::error_code error;
    // Using the error_code form means an unreadable /proc yields an empty map instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries under /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "PID (COMM) STATE PPID ...": COMM may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        // After the last ')' come " STATE PPID", so two extractions reach the parent. A process
        // that ended before its stat was read leaves an empty line, which the check above skips.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        found[static_cast<pid_t>(std::stol(name))] = parent;
    }
    return found;
}

} // namespace

long treePssKiB(int root) {
    const auto parent = parents();
    std::set<pid_t> tree{root};
    // Passes repeat until one adds nothing, because a process can come before its parent in pid
    // order. A grandchild with a lower pid than its parent, for example, is only found on the
    // second pass.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent) {
            if (tree.count(ppid) != 0 && tree.insert(pid).second) {
                grew = true;
            }
        }
    }
    long total = 0;
    for (const pid_t pid : tree) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        // Reads tokens until "Pss:". A process that is already gone has no file and adds nothing.
        for (std::string key; rollup >> key;) {
            if (key == "Pss:") {
                long kib = 0;
                rollup >> kib;
                total += kib;
                break;
            }
        }
    }
    return total;
}

ChildRun runChild(const std::vector<std::string>& arguments, bool treeMemory) {
    using Clock = std::chrono::steady_clock;
    // argv points into the strings of arguments, which outlive the execv in the child.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // If /dev/null cannot be opened, the dup2 calls fail and the child keeps the parent's
        // streams.
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage = {};
    // A failed fork returns a default ChildRun, with exitCode -1 and every measure 0.
    if (child < 0) {
        return run;
    }
    long peakKiB = 0;
    for (;;) {
        // Without treeMemory, wait4 blocks until the child ends and the loop runs once. With it,
        // WNOHANG returns 0 while the child still runs.
        const pid_t ended = ::wait4(child, &status, treeMemory ? WNOHANG : 0, &usage);
        if (ended == child) {
            break;
        }
        // A wait4 error, -1, returns the default ChildRun.
        if (ended != 0) {
            return run;
        }
        peakKiB = std::max(peakKiB, treePssKiB(child));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run.treePeakMiB = static_cast<double>(peakKiB) / 1024.0;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    // A child ended by a signal keeps exitCode -1; a child that exited keeps signal 0.
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

} // namespace shibei::bench
