/*
 * Wraps mkdtemp in an object whose lifetime is the directory's: the constructor creates a uniquely
 * named directory under the system temp path, the destructor deletes the tree, and the helpers
 * resolve names against it.
 */
#pragma once
// A fresh private directory for one test, removed with its content afterwards.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vl::test {

class ScratchDir {
public:
    explicit ScratchDir(std::string_view tag = "vl-test") {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / std::string(name); }

    // Any subdirectory in the name must exist already.
    void write(std::string_view name, std::string_view content) const {
        std::ofstream(m_path / std::string(name), std::ios::binary) << content;
    }
    std::string read(std::string_view name) const {
        std::ifstream in(m_path / std::string(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

}  // namespace vl::test
