#include "engine/files.h"

#include <atomic>
#include <random>
#include <string>

#include "engine/interrupt_cleanup.h"
#include "engine/native_path.h"
#include "engine/temporary_names.h"
#include "text/gb18030.h"

namespace shibei::engine {

namespace {

// The folder part of a native path: everything up to its last separator, or "." when none. A
// root ("/", "C:\\") keeps its separator.
std::string folderOf(const std::string& nativePath) {
    const auto cut = nativePath.find_last_of(platform::Separators);
    if (cut == std::string::npos) {
        return ".";
    }
    const bool root = cut == 0 || nativePath[cut - 1] == ':';
    return nativePath.substr(0, root ? cut + 1 : cut);
}

WriteError writeErrorOf(platform::FileError error) {
    switch (error) {
    case platform::FileError::None:
        return WriteError::None;
    case platform::FileError::NameRefused:
        return WriteError::NameRefused;
    case platform::FileError::FolderNotWritable:
        return WriteError::FolderNotWritable;
    case platform::FileError::DiskFull:
        return WriteError::DiskFull;
    case platform::FileError::Exists:
    case platform::FileError::Interrupted:
    case platform::FileError::Failed:
        break;
    }
    return WriteError::Failed;
}

// Creates a new hidden file in folder with a random name, registered for removal by an interrupt
// from before it exists until `registered` is reset.
platform::FileError createTemporaryBeside(const std::string& folder, std::string& path,
                                          platform::NewFile& file,
                                          std::optional<RemovedOnInterrupt>& registered) {
    static std::atomic<unsigned> sequence{0};
    thread_local std::mt19937 random{std::random_device{}()};
    const bool separated = !folder.empty() && folder.back() == platform::Separator;
    platform::FileError error = platform::FileError::Exists;
    for (int attempt = 0; attempt < 16 && error == platform::FileError::Exists; ++attempt) {
        path = folder + (separated ? "" : std::string(1, platform::Separator)) +
               temporaryName(platform::currentProcessId(), sequence++, random());
        // Once an interrupt has begun, no temporary is created that it would have to remove.
        const FileChange change;
        if (!change.allowed()) {
            return platform::FileError::Interrupted;
        }
        registered.emplace(path);
        error = file.create(path);
        if (error != platform::FileError::None) {
            registered.reset();
        }
    }
    return error;
}

} // namespace

std::optional<text::Text> fileNameOf(const text::Text& link) {
    const auto pieces = text::splitText(link, "/");
    if (pieces.empty()) {
        return std::nullopt;
    }
    // Where "\" separates folders, one in a link's name would save it into another folder ("..\"
    // above the job's own): it stays in the name as its full-width form, GB18030 A3 DC, as the
    // platform keeps the other characters that Windows takes for no name.
    if constexpr (FolderSeparator == '\\') {
        return text::replaceText(pieces.back(), "\\", "\xa3\xdc");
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
    return native && platform::entryExists(*native);
}

TemporaryFile::TemporaryFile(text::Text beside) : m_beside(std::move(beside)) {}

TemporaryFile::~TemporaryFile() {
    discard();
}

void TemporaryFile::discard() {
    m_file.close();
    if (!m_path.empty()) {
        platform::removeFile(m_path);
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
    const platform::FileError error =
        createTemporaryBeside(folderOf(*native), m_path, m_file, m_registered);
    if (error != platform::FileError::None) {
        m_error = writeErrorOf(error);
        m_path.clear();
        return false;
    }
    return true;
}

bool TemporaryFile::write(const char* data, std::size_t size) {
    if (!m_file.isOpen() && !create()) {
        return false;
    }
    if (const platform::FileError error = m_file.write(data, size);
        error != platform::FileError::None) {
        m_error = writeErrorOf(error);
        discard();
        return false;
    }
    return true;
}

bool TemporaryFile::restart() {
    if (!m_file.isOpen()) {
        return m_error == WriteError::None;
    }
    if (const platform::FileError error = m_file.truncate(); error != platform::FileError::None) {
        m_error = writeErrorOf(error);
        discard();
        return false;
    }
    return true;
}

WriteResult TemporaryFile::commit(const text::Text& path) {
    if (!m_file.isOpen() && !create()) {
        return {m_error};
    }
    const auto native = path.empty() ? std::nullopt : nativePathOf(path);
    if (!native) {
        discard();
        return {WriteError::NameRefused};
    }
    // The bytes reach the disk before the name does: after a power cut the name holds the whole
    // image or nothing, never an empty file that the next run would skip as already saved.
    platform::FileError error = m_file.flushAndClose();
    if (error == platform::FileError::None) {
        // Once an interrupt has begun, no image is put under its name.
        const FileChange change;
        if (!change.allowed()) {
            discard();
            return {WriteError::Failed};
        }
        error = platform::replaceFile(m_path, *native);
        if (error == platform::FileError::None) {
            m_path.clear();
            m_registered.reset();
            return {};
        }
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

WriteError probeFolder(const text::Text& folder) {
    // One byte: a disk that is full takes an empty file but no picture.
    TemporaryFile probe(folderWithSeparator(folder) + "probe");
    return probe.write("", 1) ? WriteError::None : probe.error();
}

bool makeFolders(const text::Text& path) {
    const auto native = nativePathOf(path);
    return native && platform::makeFolders(*native);
}

std::optional<text::Bytes> readWholeFile(const text::Text& path, std::size_t maxBytes) {
    const auto native = nativePathOf(path);
    if (!native) {
        return std::nullopt;
    }
    return platform::readFile(*native, maxBytes);
}

text::Text currentDirectory() {
    const std::string native = platform::currentFolder();
    if (native.empty()) {
        return {};
    }
    return text::utf8ToGb18030(native).value_or(text::Text{});
}

std::optional<std::filesystem::path> programFolder() {
    return platform::programFolder();
}

} // namespace shibei::engine
