#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#if defined(__linux__)
#include <fstream>
#include <linux/magic.h>
#include <optional>
#include <sstream>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <utility>
#endif

namespace shibei::platform {

namespace {

FileError fileErrorOf(int error) {
    switch (error) {
    case EEXIST:
        return FileError::Exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileError::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return FileError::FolderNotWritable;
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
    case EILSEQ:
        return FileError::NameRefused;
    default:
        return FileError::Failed;
    }
}

int descriptorOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

#if defined(__linux__)
// Whether the mount of the device is ext3 or ext4, which journal, and not ext2 under the same
// magic number, which does not. One answer kept per thread: a job saves into one folder.
bool journaledExt(dev_t device) {
    thread_local std::optional<std::pair<dev_t, bool>> known;
    if (known && known->first == device) {
        return known->second;
    }
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    bool journaled = false;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE ..."
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        const auto dash = line.find(" - ");
        if (numbers != wanted || dash == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        rest >> type;
        journaled = type == "ext4" || type == "ext3";
        break;
    }
    known.emplace(device, journaled);
    return journaled;
}
#endif

// Makes a new file's bytes durable before the rename that follows. ext3, ext4 and XFS journal a
// rename behind a flush of the disk's cache, and in a transaction no earlier than the one that
// allocated and sized the blocks of any write that completed before the rename began (a
// write's completion waits for its unwritten extent's conversion). There, waiting for the
// file's own writes is enough for the name to hold the whole file or nothing after a power
// cut; fsync would add a journal commit and a cache flush for every picture, several times the
// round trip of a request on a busy disk. Elsewhere (vfat on a card, a network file system)
// only fsync orders them.
int flushBeforeRename(int fd) {
#if defined(__linux__)
    struct statfs info {};
    struct stat file {};
    const bool ordered =
        ::fstatfs(fd, &info) == 0 &&
        (info.f_type == XFS_SUPER_MAGIC ||
         (info.f_type == EXT4_SUPER_MAGIC && ::fstat(fd, &file) == 0 && journaledExt(file.st_dev)));
    constexpr unsigned WriteAndWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (ordered) {
        if (::sync_file_range(fd, 0, 0, WriteAndWait) == 0) {
            return 0;
        }
        // A write error is told once per descriptor: an fsync after it would pass. Only a
        // system that lacks the call (a sandbox's filter) falls back.
        if (errno != ENOSYS && errno != EINVAL) {
            return errno;
        }
    }
#endif
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

std::string keptPathOf(std::string path) {
    return path;
}

bool namesAllowed(const std::string&) {
    return true;
}

bool entryExists(const std::string& path) {
    // lstat: a link of that name is an entry of that name, even when it leads nowhere; a write
    // would replace the link itself.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isReadableFile(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0 && !isFolder(path);
}

NewFile::~NewFile() {
    close();
}

FileError NewFile::create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return fileErrorOf(errno);
    }
    m_handle = fd;
    return FileError::None;
}

bool NewFile::isOpen() const {
    return m_handle >= 0;
}

FileError NewFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptorOf(m_handle), data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fileErrorOf(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return FileError::None;
}

FileError NewFile::truncate() {
    if (::ftruncate(descriptorOf(m_handle), 0) != 0 ||
        ::lseek(descriptorOf(m_handle), 0, SEEK_SET) != 0) {
        return fileErrorOf(errno);
    }
    return FileError::None;
}

FileError NewFile::flushAndClose() {
    // The bytes reach the disk before the caller's rename does: after a power cut the name holds
    // the whole file or nothing.
    int error = flushBeforeRename(descriptorOf(m_handle));
    if (::close(descriptorOf(m_handle)) != 0 && error == 0) {
        error = errno;
    }
    m_handle = -1;
    return error == 0 ? FileError::None : fileErrorOf(error);
}

void NewFile::close() {
    if (m_handle >= 0) {
        ::close(descriptorOf(m_handle));
        m_handle = -1;
    }
}

FileError replaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? FileError::None : fileErrorOf(errno);
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

std::optional<std::vector<char>> readFile(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<char> content;
    char block[65536];
    bool whole = false;
    while (content.size() <= maxBytes) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        content.insert(content.end(), block, block + got);
    }
    ::close(fd);
    if (!whole || content.size() > maxBytes) {
        return std::nullopt;
    }
    return content;
}

bool makeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

void removeFilesIn(const std::string& folder, const std::function<bool(std::string_view)>& doomed) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* entries = ::fdopendir(fd);
    if (entries == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        if (doomed(entry->d_name) &&
            ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            // An unlink never follows a link, should the entry have become one since.
            ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

std::string currentFolder() {
    char* raw = ::getcwd(nullptr, 0);
    if (raw == nullptr) {
        return {};
    }
    std::string folder(raw);
    std::free(raw);
    return folder;
}

std::optional<std::filesystem::path> programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return program.parent_path();
}

std::filesystem::path filesystemPath(const std::string& path) {
    return std::filesystem::path(path);
}

} // namespace shibei::platform
