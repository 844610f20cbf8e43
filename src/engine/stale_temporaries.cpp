#include "engine/stale_temporaries.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/native_path.h"
#include "engine/temporary_names.h"

namespace shibei::engine {

namespace {

// EPERM means the process exists under another user: only ESRCH says that it is gone.
bool processIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

void sweepStaleTemporaries(const text::Text& folder) {
    const auto native = nativePathOf(folder);
    if (!native) {
        return;
    }
    const int fd = ::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* entries = ::fdopendir(fd);
    if (entries == nullptr) {
        ::close(fd);
        return;
    }
    // Every look-up is relative to the folder that was opened, so a rename of the folder's path
    // meanwhile cannot turn the sweep onto another folder.
    while (const dirent* entry = ::readdir(entries)) {
        const auto owner = temporaryOwner(entry->d_name);
        struct stat info {};
        if (owner && ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && processIsGone(*owner)) {
            // An unlink never follows a link, should the entry have become one since.
            ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

} // namespace shibei::engine
