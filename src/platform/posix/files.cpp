#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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
    // The bytes reach the disk before the caller renames the file: after a power cut the name
    // holds the whole file or nothing.
    int error = ::fsync(descriptorOf(m_handle)) == 0 ? 0 : errno;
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
