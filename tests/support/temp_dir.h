#pragma once

// A fresh folder per test, removed with everything in it when the test ends.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace shibei::testing {

// A path's names as UTF-8 with "/" between them, whatever the platform's own form (UTF-16 and
// "\\" on Windows); the bytes as they are on POSIX.
inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The path that UTF-8 text names (std::filesystem would read a narrow string in the ANSI code
// page on Windows).
inline std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

class TempDir {
public:
    TempDir() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const auto candidate = base / ("shibei-test-" + std::to_string(random()));
            // False when the name is taken: another test's folder.
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate;
            }
        }
        if (m_path.empty()) {
            throw std::runtime_error("cannot make a temporary folder");
        }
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
    // The folder as the program takes it: UTF-8 with the platform's separators.
    std::string str() const {
        const std::u8string text = m_path.u8string();
        return std::string(text.begin(), text.end());
    }

    // Every regular file and folder directly inside, by name; a folder's value is "<dir>".
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            const auto name = utf8Of(entry.path().filename());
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
                result[utf8Of(std::filesystem::relative(entry.path(), m_path))] =
                    std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return result;
    }

    void writeFile(const std::string& name, const std::string& body) const {
        std::ofstream(m_path / pathOf(name), std::ios::binary) << body;
    }

private:
    std::filesystem::path m_path;
};

} // namespace shibei::testing
