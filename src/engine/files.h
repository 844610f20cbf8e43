#pragma once

// The file layer under saving: paths are Text (GB18030) and become native (UTF-8) names here, by
// the one mapping of native_path.h.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/interrupt_cleanup.h"
#include "platform/platform.h"
#include "text/text.h"

namespace shibei::engine {

// The platform's folder separator, as Text.
inline constexpr char FolderSeparator = platform::Separator;

// The last "/" piece of a link, a query included; nullopt when the link cuts into no pieces (it is
// empty). Where "\" is the folder separator, a "\" in it is its full-width form "＼".
std::optional<text::Text> fileNameOf(const text::Text& link);

// The folder text with one separator appended when its last byte is not one.
text::Text folderWithSeparator(const text::Text& folder);

// True when any entry of exactly that path exists (no wildcards): a file, a folder, or a link
// even when it leads nowhere.
bool fileExists(const text::Text& path);

// Why a file could not be written.
enum class WriteError {
    None,
    NameRefused,       // empty, a zero byte or a hidden "/", not a name the file system takes
    FolderNotWritable, // missing, not a folder, or no permission
    DiskFull,          // no space or quota left
    Failed,            // any other error of the file system
};

struct [[nodiscard]] WriteResult {
    WriteError error = WriteError::None;
    explicit operator bool() const { return error == WriteError::None; }
};

// A hidden temporary file beside a path, written piece by piece as the bytes arrive and then put
// under its name at once, or removed. Registered for removal by an interrupt for as long as it
// stands; created and renamed only while no interrupt has begun (interrupt_cleanup.h).
// Thread: one at a time.
class TemporaryFile {
public:
    // Makes nothing yet: the file is created by the first write, in the folder of `beside` (a
    // whole path, GB18030).
    explicit TemporaryFile(text::Text beside);
    ~TemporaryFile(); // removes the file unless it was committed
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // False, with error() set, when the file cannot be created or written.
    bool write(const char* data, std::size_t size);
    // Empties the file for bytes that begin again.
    bool restart();
    WriteError error() const { return m_error; }
    // Flushes the bytes to the disk and renames the file onto path, in the same folder as beside.
    // An empty file is created first when nothing was written.
    WriteResult commit(const text::Text& path);

private:
    bool create();
    void discard();

    text::Text m_beside;
    platform::NewFile m_file;
    std::string m_path; // native
    std::optional<RemovedOnInterrupt> m_registered;
    WriteError m_error = WriteError::None;
};

// Creates or replaces the file with the whole body. The body goes to a temporary file in the same
// folder that is flushed to the disk and then renamed onto the path, so a failed or short write
// leaves nothing under the path (and an earlier file of that name as it was).
WriteResult writeWholeFile(const text::Text& path, const text::Bytes& body);

// Whether a file can be made in the folder: a temporary one is made and removed again, so the
// answer is the file system's own (a read-only mount, a full disk, no permission).
WriteError probeFolder(const text::Text& folder);

// Creates the folders of path that do not exist yet (as `mkdir -p`); true when path is a folder
// afterwards. A name that becomes no native path is refused.
bool makeFolders(const text::Text& path);

// The whole content of the file at path, at most maxBytes of it; nullopt when it cannot be read
// or is larger.
std::optional<text::Bytes> readWholeFile(const text::Text& path, std::size_t maxBytes);

// The process's current directory as Text, without a trailing separator except at the root;
// empty when it cannot be read or written as GB18030.
text::Text currentDirectory();

// The folder that holds the running program's file (native path); nullopt when the system does
// not tell.
std::optional<std::filesystem::path> programFolder();

} // namespace shibei::engine
