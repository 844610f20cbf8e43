// A test-only program that a signal catches in the middle of writeWholeFile. It sets up its
// signals as both mains do, caps its file size below the body and writes the body into
// FOLDER/image.jpg. The write that crosses the cap raises SIGXFSZ inside writeWholeFile, with the
// temporary file open, and the SIGXFSZ handler stops the process there. The test sees it stopped,
// sends its signal and continues it, so the signal arrives mid-write every time. (A handler that
// waited for the signal instead would never get it under ThreadSanitizer, which runs handlers
// with every signal blocked; a stop cannot be blocked.)
//
// Usage: interrupt_writer FOLDER

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/files.h"
#include "engine/interrupt_cleanup.h"

namespace {

constexpr rlim_t FileSizeCap = 64 * 1024;

void stopForTheTest(int) {
    ::raise(SIGSTOP);
}

} // namespace

int main(int argc, char** argv) {
    shibei::engine::installSignalHandling();
    if (argc != 2) {
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = stopForTheTest;
    sigemptyset(&action.sa_mask);
    const rlimit cap = {FileSizeCap, FileSizeCap};
    if (::sigaction(SIGXFSZ, &action, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &cap) != 0) {
        return 2;
    }
    const shibei::text::Bytes body(4 * FileSizeCap, 'B');
    return shibei::engine::writeWholeFile(std::string(argv[1]) + "/image.jpg", body) ? 0 : 1;
}
