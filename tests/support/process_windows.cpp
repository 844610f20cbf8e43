// The Windows side of process.h, for the tests that run under Wine: a child with its outputs on
// pipes, run to its end. Signals, stops and a reader that has gone are POSIX behaviour; the tests
// of them are not in the Windows build.

#include "process.h"

#include <windows.h>

#include <thread>

#include "platform/windows/wide.h"

namespace shibei::testing {

namespace {

using platform::windows::utf8Of;
using platform::windows::wideOf;

// One argument as CommandLineToArgvW reads it back: quoted, with the backslashes before a quote
// doubled.
std::wstring quoted(const std::wstring& argument) {
    std::wstring line = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    return line + L"\"";
}

std::string readAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherited, 0)) {
        return;
    }
    if (!::CreatePipe(&errRead, &errWrite, &inherited, 0)) {
        ::CloseHandle(outRead);
        ::CloseHandle(outWrite);
        return;
    }
    // The read ends stay with the test.
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inherited, OPEN_EXISTING, 0, nullptr);

    std::wstring line = quoted(wideOf(program));
    for (const std::string& argument : arguments) {
        line += L" " + quoted(wideOf(argument));
    }
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nothing;
    start.hStdOutput = outWrite;
    start.hStdError = errWrite;
    PROCESS_INFORMATION child = {};
    const std::wstring folder = wideOf(options.workingFolder);
    const bool started =
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &start, &child) != 0;
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    ::CloseHandle(nothing);
    m_outPipe = outRead;
    m_errPipe = errRead;
    if (started) {
        ::CloseHandle(child.hThread);
        m_process = child.hProcess;
        m_pid = static_cast<pid_t>(child.dwProcessId);
        m_reaped = false;
    }
}

ChildProcess::~ChildProcess() {
    if (!m_reaped) {
        ::TerminateProcess(m_process, 1);
        ::WaitForSingleObject(m_process, INFINITE);
    }
    for (void* handle : {m_process, m_outPipe, m_errPipe}) {
        if (handle != nullptr) {
            ::CloseHandle(handle);
        }
    }
}

bool ChildProcess::readSome() {
    return false;
}

bool ChildProcess::waitForStop() {
    return false;
}

void ChildProcess::sendSignal(int) const {}

int ChildProcess::finish() {
    // Each pipe on a thread of its own, so that a child filling one while the other is read
    // never waits for the test.
    std::thread errors([this] { m_err += readAll(m_errPipe); });
    m_out += readAll(m_outPipe);
    errors.join();
    if (!m_reaped) {
        ::WaitForSingleObject(m_process, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        m_status = static_cast<int>(code);
        m_reaped = true;
    }
    return m_status;
}

pid_t endedProcessId() {
    // Windows' own command interpreter, there on every system and under Wine.
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    ChildProcess child(utf8Of(std::wstring(system, length)) + "\\cmd.exe", {"/c", "exit"}, {});
    child.finish();
    return child.pid();
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder) {
    ChildProcess child(program, arguments, {workingFolder, {}, false});
    return {child.finish(), child.out(), child.err()};
}

} // namespace shibei::testing
