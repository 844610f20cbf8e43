#pragma once

// Runs a program as a child process, its output thrown away, and measures it as a whole: wall
// time and peak resident memory (wait4's ru_maxrss), for the benchmarks that run the real
// command line.

#include <string>
#include <vector>

namespace shibei::bench {

struct ChildRun {
    double peakMiB = 0;
    double seconds = 0;
    int exitCode = -1; // -1: it did not exit normally
    int signal = 0;    // the signal that ended it, or 0
};

// arguments[0] is the program.
ChildRun runChild(const std::vector<std::string>& arguments);

} // namespace shibei::bench
