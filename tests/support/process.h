#pragma once

// Runs a program as a child process and collects its exit status, stdout and stderr.

#include <string>
#include <vector>

namespace shibei::testing {

struct ProcessResult {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Arguments are passed as they are (no shell). The child's stdin is /dev/null; its working
// folder is workingFolder when that is not empty.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder = {});

} // namespace shibei::testing
