#pragma once
// The app's file directories, named after the app (`appDirectory`, e.g. "vertaline"):
//   documents  kept between runs: $XDG_DATA_HOME/<app>, default ~/.local/share/<app>,
//              or the explicit path given (--documents DIR; tests use a fresh one)
//   caches     $XDG_CACHE_HOME/<app>, default ~/.cache/<app>
//   temporary  a private directory (mode 0700, unique name <app>-XXXXXX from mkdtemp) under
//              $TMPDIR or /tmp, made at construction and removed with everything in it at
//              destruction
// Documents and caches are created with their parents. Relative XDG values are ignored, as
// the XDG base directory rules say. Any directory that cannot be made fails (vl::fail: throws
// std::runtime_error where the build has exceptions) naming the directory and the reason.

#include <filesystem>
#include <optional>
#include <string>

namespace vl {

class Directories {
public:
    explicit Directories(const std::string& appDirectory,
                         std::optional<std::filesystem::path> documentsOverride = std::nullopt);
    ~Directories();

    Directories(const Directories&) = delete;
    Directories& operator=(const Directories&) = delete;

    const std::filesystem::path& documents() const { return m_documents; }
    const std::filesystem::path& caches() const { return m_caches; }
    const std::filesystem::path& temporary() const { return m_temporary; }

private:
    std::filesystem::path m_documents;
    std::filesystem::path m_caches;
    std::filesystem::path m_temporary;
};

}  // namespace vl
