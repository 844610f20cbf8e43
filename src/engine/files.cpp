#include "engine/files.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "engine/interrupt_cleanup.h"
#include "engine/native_path.h"
#include "engine/temporary_names.h"
#include "text/gb18030.h"

namespace shibei::engine {

namespace {

// Writes all of [data, data + size) to fd, retrying short writes and interruptions.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The folder part of a native path: everything up to its last separator, or "." when none.
std::string folderOf(const std::string& nativePath) {
    const auto cut = nativePath.rfind('/');
    if (cut == std::string::npos) {
        return ".";
    }
    return cut == 0 ? "/" : nativePath.substr(0, cut);
}

// Creates a new hidden file in folder with a random name, mode 0666 less the umask (as any new
// file of the process), registered for removal by an interrupt from before it exists until
// `registered` is reset. Returns its descriptor and path, or -1 with errno set.
int createTemporaryBeside(const std::string& folder, std::string& path,
                          std::optional<RemovedOnInterrupt>& registered) {
    static std::atomic<unsigned> sequence{0};
    thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = folder + "/" + temporaryName(::getpid(), sequence++, random());
        // Once an interrupt has begun, no temporary is created that it would have to remove.
        const FileChange change;
        if (!change.allowed()) {
            errno = EINTR;
            return -1;
        }
        registered.emplace(path);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        const int error = errno;
        registered.reset();
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    return -1;
}

WriteError writeErrorOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteError::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return WriteError::FolderNotWritable;
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
    case EILSEQ:
        return WriteError::NameRefused;
    default:
        return WriteError::Failed;
    }
}

} // namespace

std::optional<text::Text> fileNameOf(const text::Text& link) {
    const auto pieces = text::splitText(link, "/");
    if (pieces.empty()) {
        return std::nullopt;
    }
    return pieces.back();
}

text::Text folderWithSeparator(const text::Text& folder) {
    const char separator[] = {FolderSeparator, '\0'};
    if (text::rightText(folder, 1) == separator) {
        return folder;
    }
    return text::concatText({folder, separator});
}

bool fileExists(const text::Text& path) {
    const auto native = nativePathOf(path);
    // lstat: a link of that name is an entry of that name, even when it leads nowhere; a write
    // would replace the link itself.
    struct stat info {};
    return native && ::lstat(native->c_str(), &info) == 0;
}

TemporaryFile::TemporaryFile(text::Text beside) : m_beside(std::move(beside)) {}

TemporaryFile::~TemporaryFile() {
    discard();
}

void TemporaryFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        m_path.clear();
    }
    m_registered.reset();
}

bool TemporaryFile::create() {
    if (m_error != WriteError::None) {
        return false;
    }
    const auto native = m_beside.empty() ? std::nullopt : nativePathOf(m_beside);
    if (!native) {
        m_error = WriteError::NameRefused;
        return false;
    }
    // Hidden and beside the target, so the final rename stays on one file system and is atomic;
    // readers never see a half-written image under its name.
    m_fd = createTemporaryBeside(folderOf(*native), m_path, m_registered);
    if (m_fd < 0) {
        m_error = writeErrorOf(errno);
        m_path.clear();
        return false;
    }
    return true;
}

bool TemporaryFile::write(const char* data, std::size_t size) {
    if (m_fd < 0 && !create()) {
        return false;
    }
    if (!writeAll(m_fd, data, size)) {
        m_error = writeErrorOf(errno);
        discard();
        return false;
    }
    return true;
}

bool TemporaryFile::restart() {
    if (m_fd < 0) {
        return m_error == WriteError::None;
    }
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
        m_error = writeErrorOf(errno);
        discard();
        return false;
    }
    return true;
}

WriteResult TemporaryFile::commit(const text::Text& path) {
    if (m_fd < 0 && !create()) {
        return {m_error};
    }
    const auto native = path.empty() ? std::nullopt : nativePathOf(path);
    if (!native) {
        discard();
        return {WriteError::NameRefused};
    }
    // The bytes reach the disk before the name does: after a power cut the name holds the whole
    // image or nothing, never an empty file that the next run would skip as already saved.
    bool ok = ::fsync(m_fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    m_fd = -1;
    if (ok) {
        // Once an interrupt has begun, no image is put under its name.
        const FileChange change;
        if (!change.allowed()) {
            discard();
            return {WriteError::Failed};
        }
        if (::rename(m_path.c_str(), native->c_str()) == 0) {
            m_path.clear();
            m_registered.reset();
            return {};
        }
        error = errno;
    }
    discard();
    return {writeErrorOf(error)};
}

WriteResult writeWholeFile(const text::Text& path, const text::Bytes& body) {
    if (path.empty()) {
        return {WriteError::NameRefused};
    }
    TemporaryFile file(path);
    if (!file.write(body.data(), body.size())) {
        return {file.error()};
    }
    return file.commit(path);
}

bool makeFolders(const text::Text& path) {
    const auto native = nativePathOf(path);
    if (!native) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(*native, error);
    return std::filesystem::is_directory(*native, error);
}

std::optional<text::Bytes> readWholeFile(const text::Text& path, std::size_t maxBytes) {
    const auto native = nativePathOf(path);
    if (!native) {
        return std::nullopt;
    }
    const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    text::Bytes content;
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

text::Text currentDirectory() {
    char* raw = ::getcwd(nullptr, 0);
    if (raw == nullptr) {
        return {};
    }
    const std::string native(raw);
    std::free(raw);
    return text::utf8ToGb18030(native).value_or(text::Text{});
}

std::optional<std::filesystem::path> programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return program.parent_path();
}

} // namespace shibei::engine
