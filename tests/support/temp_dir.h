#pragma once

// A fresh folder per test, removed with everything in it when the test ends.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace shibei::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "shibei-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

    // Every regular file and folder directly inside, by name; a folder's value is "<dir>".
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            const auto name = entry.path().filename().string();
            if (entry.is_directory()) {
                result[name] = "<dir>";
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                result[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return result;
    }

    // Every regular file below, at any depth, by its path relative to the folder ("a/b.jpg").
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> result;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path)) {
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                result[std::filesystem::relative(entry.path(), m_path).string()] =
                    std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return result;
    }

    void writeFile(const std::string& name, const std::string& body) const {
        std::ofstream(m_path / name, std::ios::binary) << body;
    }

private:
    std::filesystem::path m_path;
};

} // namespace shibei::testing
