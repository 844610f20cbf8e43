/*
 * Console and module helpers for POSIX. Arguments are the raw argv entries after the program name.
 * Terminal checks and widths come from the stream's descriptor. copyOfStream hands out an
 * unbuffered second FILE on a duplicate descriptor. Modules load through dlopen, and a failure
 * returns the loader's message instead of a handle.
 */
#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace shibei::platform {

std::vector<std::string> startConsoleProgram(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

void writeText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int terminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    // Both a failed ioctl, as on a pipe, and a reported width of 0 give 80 columns.
    return 80;
}

std::FILE* copyOfStream(std::FILE* stream) {
    // The flush comes first, so bytes still buffered in the original stream come out before
    // anything written through the copy.
    std::fflush(stream);
    const int copy = ::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    std::FILE* opened = ::fdopen(copy, "w");
    if (opened == nullptr) {
        ::close(copy);
        return nullptr;
    }
    std::setvbuf(opened, nullptr, _IONBF, 0);
    return opened;
}

std::variant<void*, std::string> loadModule(const std::filesystem::path& file) {
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = ::dlerror();
        return std::string(reason != nullptr ? reason : "cannot load");
    }
    return module;
}

void* moduleSymbol(void* module, const char* name) {
    return ::dlsym(module, name);
}

} // namespace shibei::platform
