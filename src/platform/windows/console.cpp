#include "platform/platform.h"

// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/windows/wide.h"

namespace shibei::platform {

namespace {

HANDLE handleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

} // namespace

std::vector<std::string> startConsoleProgram(int, char**) {
    // The bytes as written, "\n" and all, as the program writes them on Linux; a console gets
    // characters instead (writeText), and the progress bar's escapes are understood.
    for (std::FILE* stream : {stdin, stdout, stderr}) {
        ::_setmode(::_fileno(stream), _O_BINARY);
    }
    for (std::FILE* stream : {stdout, stderr}) {
        DWORD mode = 0;
        if (::GetConsoleMode(handleOf(stream), &mode)) {
            ::SetConsoleMode(handleOf(stream), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    }
    // argv is in the ANSI code page, which cannot hold every name: the UTF-16 command line can.
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            arguments.push_back(windows::utf8Of(wide[i]));
        }
        ::LocalFree(wide);
    }
    return arguments;
}

bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

void writeText(std::FILE* stream, std::string_view text) {
    if (!isTerminal(stream)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // A console shows characters, whatever its code page: UTF-16 through WriteConsoleW.
    std::fflush(stream);
    const std::wstring wide = windows::wideOf(text);
    const wchar_t* at = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(left, 16384));
        if (!::WriteConsoleW(handleOf(stream), at, piece, &written, nullptr) || written == 0) {
            return;
        }
        at += written;
        left -= written;
    }
}

int terminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(handleOf(stream), &info)) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
    return 80;
}

std::FILE* copyOfStream(std::FILE* stream) {
    std::fflush(stream);
    const int copy = ::_dup(::_fileno(stream));
    if (copy < 0) {
        return nullptr;
    }
    std::FILE* opened = ::_fdopen(copy, "wb");
    if (opened == nullptr) {
        ::_close(copy);
        return nullptr;
    }
    std::setvbuf(opened, nullptr, _IONBF, 0);
    return opened;
}

std::variant<void*, std::string> loadModule(const std::filesystem::path& file) {
    // The module's own DLLs are looked for beside it first.
    const HMODULE module =
        ::LoadLibraryExW(file.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        const DWORD error = ::GetLastError();
        wchar_t* message = nullptr;
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                             FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
        std::string reason = message != nullptr ? windows::utf8Of(message) : "cannot load";
        ::LocalFree(message);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
            reason.pop_back();
        }
        return reason;
    }
    return reinterpret_cast<void*>(module);
}

void* moduleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

} // namespace shibei::platform
