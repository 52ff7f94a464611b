#include "platform/services/directories.h"

#include "platform/core/fatal_error.h"

#include <pwd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace vl {

namespace {

namespace fs = std::filesystem;

// An environment variable that names an absolute path; relative or empty values are ignored.
std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

fs::path homeDirectory() {
    if (auto home = absoluteFromEnvironment("HOME")) return *home;
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return fs::path(entry->pw_dir);
    }
    fail("Cannot find the home directory: HOME is not set and the user has no entry");
}

fs::path makeDirectory(const fs::path& path, const char* what) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        fail(std::string("Cannot create the ") + what + " directory " + path.string() + ": " + error.message());
    }
    if (!fs::is_directory(path, error)) {
        fail(std::string("Cannot use the ") + what + " directory " + path.string() + ": it is not a directory");
    }
    return path;
}

}  // namespace

Directories::Directories(const std::string& appDirectory, std::optional<fs::path> documentsOverride) {
    // XDG variables take precedence; HOME is looked up only when one of them is missing.
    auto dataHome = absoluteFromEnvironment("XDG_DATA_HOME");
    auto cacheHome = absoluteFromEnvironment("XDG_CACHE_HOME");
    if (documentsOverride) {
        m_documents = makeDirectory(fs::absolute(*documentsOverride), "documents");
    } else {
        m_documents =
            makeDirectory((dataHome ? *dataHome : homeDirectory() / ".local" / "share") / appDirectory, "documents");
    }
    m_caches = makeDirectory((cacheHome ? *cacheHome : homeDirectory() / ".cache") / appDirectory, "caches");

    // mkdtemp picks a name nobody else holds and makes the directory with mode 0700, so no
    // other user can read, plant or swap files in it.
    const fs::path base = absoluteFromEnvironment("TMPDIR").value_or(fs::path("/tmp"));
    std::string pattern = (base / (appDirectory + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        fail("Cannot create the temporary directory in " + base.string() + ": " + std::strerror(error));
    }
    m_temporary = pattern;
}

Directories::~Directories() {
    // remove_all does not follow symbolic links inside the directory; errors are ignored,
    // there is nobody left to tell.
    std::error_code ignored;
    fs::remove_all(m_temporary, ignored);
}

}  // namespace vl
