#pragma once

// Runs a program as a child process, its output thrown away, and measures it as a whole: wall
// time and peak resident memory (wait4's ru_maxrss), and where asked the peak of its whole
// process tree, for the benchmarks that run the real command line.

#include <string>
#include <vector>

namespace shibei::bench {

struct ChildRun {
    double peakMiB = 0;
    // With treeMemory: the highest sum, over the child and every process below it, of their
    // proportional set sizes (PSS: a shared page counted once in all), sampled every 100 ms (a
    // closer look costs the run itself time).
    double treePeakMiB = 0;
    double seconds = 0;
    int exitCode = -1; // -1: it did not exit normally
    int signal = 0;    // the signal that ended it, or 0
};

// The proportional set size of root and every process below it, in KiB, as it stands.
long treePssKiB(int root);

// arguments[0] is the program.
ChildRun runChild(const std::vector<std::string>& arguments, bool treeMemory = false);

} // namespace shibei::bench
