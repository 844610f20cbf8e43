// The file name cut and the path of a save, on any link and folder text, and then the write
// itself into a scratch folder. Whatever the link: the name is its last "/" piece and, as a native
// name, holds no folder separator; the path is the folder's; and the one file that may appear is
// that name in that folder, holding the whole body. Nothing else appears, in the folder or beside
// it, and no temporary file stays behind.
//
// Input: folder \0 link (the link takes the rest, zero bytes included).

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/files.h"
#include "engine/native_path.h"
#include "fields.h"
#include "reference.h"

namespace {

using namespace shibei;
namespace fs = std::filesystem;

// root/folder, made once per run; root holds nothing but the folder, which is emptied after each
// input. Removed when the run ends normally; a crashed run leaves it for the post-mortem.
struct Scratch {
    fs::path root;
    fs::path folder;

    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "shibei-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        folder = root / "folder";
        fs::create_directory(folder);
        std::atexit([] { fs::remove_all(scratch().root); });
    }

    static Scratch& scratch();
};

Scratch& Scratch::scratch() {
    // Never destroyed: the exit handler above still needs it.
    static Scratch* const instance = new Scratch;
    return *instance;
}

std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<dir>" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return contents;
}

void checkFolderText(const std::string& folder) {
    const std::string withSeparator = engine::folderWithSeparator(folder);
    if (!folder.empty() && folder.back() == '/') {
        SHIBEI_FUZZ_CHECK(withSeparator == folder);
    } else {
        SHIBEI_FUZZ_CHECK(withSeparator == folder + "/");
    }
}

// A name that the file system can hold as a file of its own inside the folder.
bool isPlainFileName(const std::string& native) {
    return !native.empty() && native != "." && native != ".." &&
           native.find('\0') == std::string::npos && native.size() <= NAME_MAX;
}

void checkSave(const std::string& link) {
    const std::optional<text::Text> name = engine::fileNameOf(link);
    if (link.empty()) {
        SHIBEI_FUZZ_CHECK(!name);
        return;
    }
    SHIBEI_FUZZ_CHECK(name && *name == fuzz::splitText(link, "/").back());
    SHIBEI_FUZZ_CHECK(fuzz::findText(*name, "/") == -1);
    const std::optional<std::string> native = engine::nativePathOf(*name);
    if (native) {
        SHIBEI_FUZZ_CHECK(native->find('/') == std::string::npos);
    } else {
        // Refused only for a zero byte or a "/" byte that the Text scan took into a character.
        SHIBEI_FUZZ_CHECK(name->find('\0') != std::string::npos ||
                          name->find('/') != std::string::npos);
    }

    const Scratch& scratch = Scratch::scratch();
    const text::Text path = engine::folderWithSeparator(scratch.folder.string()) + *name;
    // The folder is empty: only the folder itself and the one above it exist under any name.
    const bool exists = engine::fileExists(path);
    SHIBEI_FUZZ_CHECK(exists == (native && (native->empty() || *native == "." || *native == "..")));

    // Written even where a save would skip the name, to show that such a write fails and leaves
    // nothing behind.
    const text::Bytes body(link.begin(), link.end());
    const bool written = static_cast<bool>(engine::writeWholeFile(path, body));
    SHIBEI_FUZZ_CHECK(written == (native && isPlainFileName(*native)));
    const auto contents = contentsOf(scratch.folder);
    if (written) {
        SHIBEI_FUZZ_CHECK(contents.size() == 1 && contents.begin()->first == *native &&
                          contents.begin()->second == link);
    } else {
        SHIBEI_FUZZ_CHECK(contents.empty());
    }
    SHIBEI_FUZZ_CHECK(contentsOf(scratch.root).size() == 1);
    for (const auto& entry : fs::directory_iterator(scratch.folder)) {
        fs::remove_all(entry.path());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = fuzz::fieldsOf(data, size, 2);
    checkFolderText(std::string(fields[0]));
    checkSave(std::string(fields[1]));
    return 0;
}
