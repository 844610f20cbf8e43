#pragma once

// The services that POSIX and Windows provide differently, behind one interface: saving files,
// existence, the sweep of a folder, processes, interrupts, the program's folder, loading a
// module, the console and the arguments. posix/ and windows/ implement it; src/platform's
// CMakeLists.txt compiles one of the two. The engine and the command line call the system only
// through here (src/ui and src/render still do in places: docs/windows.md).
//
// Paths here are native: UTF-8 bytes with the platform's separator. The Windows side turns them
// into UTF-16 itself, with the "\\?\" prefix that lifts the 260-character limit.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace shibei::platform {

#ifdef _WIN32
inline constexpr char Separator = '\\';
// Windows takes "/" between a path's names too.
inline constexpr std::string_view Separators = "\\/";
using ProcessId = std::uint32_t;
#else
inline constexpr char Separator = '/';
inline constexpr std::string_view Separators = "/";
using ProcessId = pid_t;
#endif

// --- Names that Windows cannot hold (both sides know them: names made for an item's folder
// keep to them everywhere, so that a saved folder can be copied to Windows).

// A byte that no Windows name may hold: below 0x20, or one of < > : " / \ | ? *.
bool refusedByWindows(char byte);
// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with or without an extension,
// with spaces before the extension or none.
bool isWindowsDeviceName(std::string_view name);
// name with each of \ : * ? " < > | written as its full-width form (＼ ： ＊ ？ ＂ ＜ ＞ ｜,
// U+FF3C, U+FF1A, U+FF0A, U+FF1F, U+FF02, U+FF1C, U+FF1E, U+FF5C), which Windows takes and which
// reads the same. UTF-8 in and out.
std::string fullWidthNameOf(std::string_view name);
// The native path that keeps the names of path: on Windows each name after the root ("C:",
// "\\server\share", "\\?\") through fullWidthNameOf, the separators kept; on POSIX path as it
// is, whatever its bytes. The file layer saves and looks for a name under this path alone, so
// that "already there" finds what a save wrote.
std::string keptPathOf(std::string path);
// True when every name in path can be a file's or folder's name here. On Windows: no refused
// byte, no device name, no name that ends in a dot or a space (Windows would drop them and so
// name another file); a drive ("C:") or a share's root ("\\server\share") begins a path. On POSIX
// every name that nativePathOf makes is taken.
bool namesAllowed(const std::string& path);

// --- Files

enum class FileError {
    None,
    Exists,            // creating a file that exists
    NameRefused,       // too long, a folder under that name, not a name the file system takes
    FolderNotWritable, // missing, not a folder, or no permission
    DiskFull,          // no space or quota left
    Interrupted,       // an interrupt has begun: no change is made any more
    Failed,            // any other error of the file system
};

// True when any entry of exactly that path exists (no wildcards): a file, a folder, or a link
// even when it leads nowhere.
bool entryExists(const std::string& path);
// True when path is a folder, or a link to one.
bool isFolder(const std::string& path);
// True when path is a file that this process may read.
bool isReadableFile(const std::string& path);

// A new file open for writing. Thread: one at a time.
class NewFile {
public:
    NewFile() = default;
    ~NewFile(); // closes, keeps the file
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates path, which must not exist yet (mode 0666 less the umask on POSIX).
    FileError create(const std::string& path);
    bool isOpen() const;
    // Writes all of it.
    FileError write(const char* data, std::size_t size);
    // Empties the file and starts again at its beginning.
    FileError truncate();
    // Flushes the bytes to the disk, no later than a rename of the file that follows, and closes
    // the file.
    FileError flushAndClose();
    void close();

private:
    std::intptr_t m_handle = -1;
};

// Puts the file from onto the name to, replacing a file of that name at once (in one step: a
// reader sees the old file or the new, never neither).
FileError replaceFile(const std::string& from, const std::string& to);
void removeFile(const std::string& path);
// The whole content of the file, at most maxBytes; nullopt when it cannot be read or is larger.
std::optional<std::vector<char>> readFile(const std::string& path, std::size_t maxBytes);
// Creates the folders of path that do not exist yet (as `mkdir -p`); true when path is a folder
// afterwards.
bool makeFolders(const std::string& path);
// Removes, directly inside folder, every regular file whose name doomed accepts; links are never
// followed nor removed, a folder that cannot be read is left alone. On POSIX every look-up is
// relative to the folder opened first, so a rename of its path meanwhile cannot turn the sweep
// onto another folder.
void removeFilesIn(const std::string& folder, const std::function<bool(std::string_view)>& doomed);

// The current directory; empty when it cannot be read.
std::string currentFolder();
// The folder that holds the running program's file; nullopt when the system does not tell.
std::optional<std::filesystem::path> programFolder();
// A native path as the standard library's file streams and std::filesystem take it.
std::filesystem::path filesystemPath(const std::string& path);

// --- Processes

ProcessId currentProcessId();
// True only when no process of that id runs on this machine; one that exists under another user
// is not gone.
bool processIsGone(ProcessId id);

// --- Threads

// Calls fn(value) as the calling thread ends, where a thread_local's destructor would run. On
// Windows the thread's fiber-local storage calls it: MinGW can run a thread_local's destructor
// after the thread's storage, the object's own included, has been freed.
void atThreadExit(void (*fn)(void*), void* value);

// --- Interrupts: what ends the process from outside while it saves

// The longest path that the interrupt handlers can remove.
inline constexpr std::size_t MaxHandlerPath = 4096;

// On SIGINT, SIGTERM and SIGHUP (POSIX; one that the process was started with ignored stays
// ignored) or on Ctrl+C, Ctrl+Break and the closing of the console (Windows), runs cleanup and
// then ends the process as the interrupt would have (a shell sees 128 + the signal's number; on
// Windows the status of a Ctrl+C, STATUS_CONTROL_C_EXIT). On POSIX cleanup runs inside a signal
// handler: async-signal-safe calls only. A reader of the output that has gone costs a failed
// write (SIGPIPE ignored). Call first thing in main(), before any thread starts.
void installInterruptHandler(void (*cleanup)());
// SIGPIPE ignored unless the program handles it itself (a library's first call); nothing on
// Windows, which has no such signal.
void ignoreBrokenPipes();
// Keeps the interrupt handler off this thread while it lives, so that a handler never waits for
// a change of its own thread; on Windows the handler has a thread of its own and this is empty.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    alignas(8) unsigned char m_mask[128]; // the thread's signal mask before, as sigset_t
};
// Safe inside the handler's cleanup: a short sleep, and the removal of a file.
void sleepInHandler(long nanoseconds);
void removeFileInHandler(const char* path);

// --- Network

// True when osError, the system's error of a failed connect (libcurl's CURLINFO_OS_ERRNO), says
// that nobody listens at the address: ECONNREFUSED, or Winsock's WSAECONNREFUSED.
bool connectionRefused(long osError);

// --- Modules

// The loaded module, or why it cannot be loaded. A module is never unloaded.
std::variant<void*, std::string> loadModule(const std::filesystem::path& file);
void* moduleSymbol(void* module, const char* name);

// --- The console

// Sets the standard streams up for UTF-8 text and returns the program's arguments after its name,
// as UTF-8 (on Windows, read as UTF-16 from the command line). Call once, first in main().
std::vector<std::string> startConsoleProgram(int argc, char** argv);
// True when stream (stdout or stderr) is a terminal or console.
bool isTerminal(std::FILE* stream);
// Writes UTF-8 text to stdout or stderr: on a Windows console as UTF-16 characters, elsewhere as
// the bytes themselves.
void writeText(std::FILE* stream, std::string_view text);
// The width of the terminal or console that stream writes to, in columns; 80 where it does not
// say.
int terminalColumns(std::FILE* stream);
// A stream of its own, unbuffered, onto what stream writes to now: it stays there when the
// stream's descriptor is pointed elsewhere (the web engine's output kept from stderr). Null when
// none can be made; the caller closes it.
std::FILE* copyOfStream(std::FILE* stream);

} // namespace shibei::platform
