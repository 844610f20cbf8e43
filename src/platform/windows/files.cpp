/*
 * Windows file operations behind the same calls as the POSIX build. UTF-8 paths reach the wide API
 * through longPathOf, and Win32 error codes fold into FileError. rootLength splits off the start
 * of a path that names nothing, so keptPathOf, namesAllowed and makeFolders work only on the names
 * after it. NewFile keeps its HANDLE as an integer, or NoHandle when closed. A writer calls
 * create, then write or truncate, then flushAndClose, and only then replaceFile to move the
 * finished file over its target.
 */
#include "platform/platform.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/wide.h"

namespace shibei::platform {

namespace {

using windows::longPathOf;
using windows::utf8Of;
using windows::wideOf;

// Codes not listed, such as a sharing violation, become Failed.
FileError fileErrorOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return FileError::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return FileError::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_READY:
        return FileError::FolderNotWritable;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return FileError::NameRefused;
    default:
        return FileError::Failed;
    }
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// This has the same bits as INVALID_HANDLE_VALUE, which create never stores, so isOpen and close
// can test against it.
constexpr std::intptr_t NoHandle = -1;

// The start of a path that names no file or folder of its own: "C:", "\\server\share",
// "\\?\C:", "\\?\UNC\server\share". Its length in bytes.
std::size_t rootLength(std::string_view path) {
    const auto isSeparator = [](char byte) { return byte == '\\' || byte == '/'; };
    // Examples: "C:\x" gives 2; "\\server\share\x" gives 15, counting the separator after the
    // share; "\\?\UNC\server\share\x" gives 21; "\\?\C:\x" gives 6.
    std::size_t at = 0;
    std::size_t sharePieces = 0;
    if (path.rfind(R"(\\?\)", 0) == 0) {
        at = 4;
        if (path.substr(at, 4) == R"(UNC\)") {
            at += 4;
            sharePieces = 2;
        }
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        at = 2;
        sharePieces = 2;
    }
    for (; sharePieces > 0; --sharePieces) {
        while (at < path.size() && !isSeparator(path[at])) {
            ++at;
        }
        // A share piece takes its closing separator only when one is there, so "\\server" alone
        // gives 8 and never runs past the end.
        at += at < path.size() ? 1 : 0;
    }
    if (path.size() >= at + 2 && path[at + 1] == ':' &&
        ((path[at] >= 'A' && path[at] <= 'Z') || (path[at] >= 'a' && path[at] <= 'z'))) {
        at += 2;
    }
    return at;
}

bool nameAllowed(std::string_view name) {
    // Empty pieces come from doubled or trailing separators, and "." and ".." only move through
    // the path, so all three pass.
    if (name.empty() || name == "." || name == "..") {
        return true;
    }
    for (const char byte : name) {
        if (refusedByWindows(byte)) {
            return false;
        }
    }
    return !isWindowsDeviceName(name) && name.back() != '.' && name.back() != ' ';
}

} // namespace

std::string keptPathOf(std::string path) {
    // The root is copied as it is, each name after it goes through fullWidthNameOf, and each
    // separator stays as written. For "C:\a/b" this yields the empty name, '\', "a", '/', then
    // "b".
    const std::size_t root = rootLength(path);
    std::string kept = path.substr(0, root);
    std::string_view rest(path);
    rest.remove_prefix(root);
    while (!rest.empty()) {
        // When neither separator is found, both finds give npos and min keeps it, so the piece is
        // the rest of the path.
        const std::size_t cut = std::min(rest.find('\\'), rest.find('/'));
        kept += fullWidthNameOf(rest.substr(0, cut));
        if (cut == std::string_view::npos) {
            break;
        }
        kept += rest[cut];
        rest.remove_prefix(cut + 1);
    }
    return kept;
}

bool namesAllowed(const std::string& path) {
    std::string_view rest(path);
    rest.remove_prefix(rootLength(rest));
    while (!rest.empty()) {
        const std::size_t cut = std::min(rest.find('\\'), rest.find('/'));
        if (!nameAllowed(rest.substr(0, cut))) {
            return false;
        }
        // On the last piece the whole rest is dropped, because npos plus one would wrap to zero
        // and the loop would never end.
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    }
    return true;
}

bool entryExists(const std::string& path) {
    // The attributes of the entry itself: a link that leads nowhere still has them.
    if (::GetFileAttributesW(longPathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    // In use by another program (a page file) or closed to this user: there all the same.
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool isFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(longPathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A successful open shows the right to read, and the handle is closed at once; folders are turned
// away afterwards.
bool isReadableFile(const std::string& path) {
    const HANDLE file = ::CreateFileW(longPathOf(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return !isFolder(path);
}

NewFile::~NewFile() {
    close();
}

FileError NewFile::create(const std::string& path) {
    // FILE_SHARE_DELETE: the interrupt handler, on a thread of its own, removes the file while a
    // worker still writes it; it goes with the last handle, at the latest as the process ends.
    const HANDLE file =
        ::CreateFileW(longPathOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW fails on an existing name, and that error maps to Exists.
    if (file == INVALID_HANDLE_VALUE) {
        return fileErrorOf(::GetLastError());
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    return FileError::None;
}

bool NewFile::isOpen() const {
    return m_handle != NoHandle;
}

FileError NewFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a DWORD count, so a large buffer goes in pieces of at most 1 GiB, and a
        // short write leaves the rest for the next turn.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(m_handle), data, piece, &written, nullptr)) {
            return fileErrorOf(::GetLastError());
        }
        data += written;
        size -= written;
    }
    return FileError::None;
}

FileError NewFile::truncate() {
    LARGE_INTEGER start{};
    // The pointer goes back to the start first, because SetEndOfFile cuts the file where the
    // pointer stands; this leaves the file empty and the next write at offset 0.
    if (!::SetFilePointerEx(handleOf(m_handle), start, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(handleOf(m_handle))) {
        return fileErrorOf(::GetLastError());
    }
    return FileError::None;
}

FileError NewFile::flushAndClose() {
    // The bytes reach the disk before the caller renames the file: after a power cut the name
    // holds the whole file or nothing.
    DWORD error = ::FlushFileBuffers(handleOf(m_handle)) ? 0 : ::GetLastError();
    // A flush error wins over a close error. The handle counts as closed either way, so the
    // destructor never closes it a second time.
    if (!::CloseHandle(handleOf(m_handle)) && error == 0) {
        error = ::GetLastError();
    }
    m_handle = NoHandle;
    return error == 0 ? FileError::None : fileErrorOf(error);
}

void NewFile::close() {
    if (m_handle != NoHandle) {
        ::CloseHandle(handleOf(m_handle));
        m_handle = NoHandle;
    }
}

FileError replaceFile(const std::string& from, const std::string& to) {
    // WRITE_THROUGH: the call returns once the new name is on the disk.
    if (::MoveFileExW(longPathOf(from).c_str(), longPathOf(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return FileError::None;
    }
    // The error is read before isFolder, whose own call would overwrite it.
    const DWORD error = ::GetLastError();
    // A folder under the name answers "access denied", as any other refusal to replace would.
    return error == ERROR_ACCESS_DENIED && isFolder(to) ? FileError::NameRefused
                                                        : fileErrorOf(error);
}

void removeFile(const std::string& path) {
    ::DeleteFileW(longPathOf(path).c_str());
}

std::optional<std::vector<char>> readFile(const std::string& path, std::size_t maxBytes) {
    const HANDLE file = ::CreateFileW(longPathOf(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::vector<char> content;
    char block[65536];
    bool whole = false;
    // The loop stops once more than maxBytes are held. With maxBytes 100000, two blocks make
    // 131072 bytes and the result is nullopt. A file of exactly maxBytes still reads on to the
    // zero-byte read that sets whole.
    while (content.size() <= maxBytes) {
        DWORD got = 0;
        if (!::ReadFile(file, block, sizeof block, &got, nullptr)) {
            break;
        }
        if (got == 0) {
            whole = true;
            break;
        }
        content.insert(content.end(), block, block + got);
    }
    ::CloseHandle(file);
    if (!whole || content.size() > maxBytes) {
        return std::nullopt;
    }
    return content;
}

bool makeFolders(const std::string& path) {
    if (isFolder(path)) {
        return true;
    }
    const std::size_t root = rootLength(path);
    const std::size_t cut = path.find_last_of("\\/");
    // Parents are made first. For "C:\a\b" the cut at 4 lies past root 2, so "C:\a" is made first;
    // in "C:\a" the cut at 2 does not, and the recursion stops. A parent's failure shows up as
    // this call's CreateDirectoryW failure.
    if (cut != std::string::npos && cut > root) {
        makeFolders(path.substr(0, cut));
    }
    // A folder that appears between the check and the call, made by someone else, still counts as
    // success.
    return ::CreateDirectoryW(longPathOf(path).c_str(), nullptr) || isFolder(path);
}

void removeFilesIn(const std::string& folder, const std::function<bool(std::string_view)>& doomed) {
    std::wstring base = longPathOf(folder);
    if (!base.empty() && base.back() != L'\\') {
        base += L'\\';
    }
    WIN32_FIND_DATAW entry;
    const HANDLE entries = ::FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &entry,
                                              FindExSearchNameMatch, nullptr, 0);
    if (entries == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // A link (a reparse point) is never followed nor removed, nor is a folder.
        constexpr DWORD NotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        // "." and ".." are folders and so are skipped; a failed delete is ignored.
        if ((entry.dwFileAttributes & NotAFile) == 0 && doomed(utf8Of(entry.cFileName))) {
            ::DeleteFileW((base + entry.cFileName).c_str());
        }
    } while (::FindNextFileW(entries, &entry));
    ::FindClose(entries);
}

std::string currentFolder() {
    // Called with no buffer, GetCurrentDirectoryW returns the size needed, including the
    // terminating null. The second call returns the length without the null, so the resize drops
    // it: 10, then 9.
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    if (length == 0) {
        return {};
    }
    std::wstring folder(length, L'\0');
    folder.resize(::GetCurrentDirectoryW(length, folder.data()));
    // The current directory of a long path may come back in its long form.
    if (folder.rfind(LR"(\\?\UNC\)", 0) == 0) {
        folder = LR"(\\)" + folder.substr(8);
    } else if (folder.rfind(LR"(\\?\)", 0) == 0) {
        folder = folder.substr(4);
    }
    return utf8Of(folder);
}

std::optional<std::filesystem::path> programFolder() {
    // The buffer doubles from MAX_PATH while the returned length fills it, which signals
    // truncation: 260, 520 and so on. After a truncated call on 32768 characters or more, the
    // search gives up.
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < program.size()) {
            program.resize(length);
            return std::filesystem::path(program).parent_path();
        }
        if (program.size() >= 32768) {
            return std::nullopt;
        }
        program.resize(program.size() * 2);
    }
}

std::filesystem::path filesystemPath(const std::string& path) {
    return std::filesystem::path(longPathOf(path));
}

} // namespace shibei::platform
