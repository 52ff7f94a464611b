/*
 * Turns a directory and a bare name into a write descriptor: the name is checked first, the file
 * is opened relative to the directory's descriptor, then the opened file itself is examined. A
 * failure returns early with an error text and an invalid fd, and the UniqueFd locals close what
 * was opened.
 */
#include "platform/services/feed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vl {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this check, moving an object onto itself would close its own descriptor.
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

int UniqueFd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool UniqueFd::reset() {
    if (m_fd < 0) return true;
    const int rc = ::close(m_fd);
    // Cleared even when close fails: on Linux the number is already free by then and may be
    // reused, so a second close could hit another file.
    m_fd = -1;
    return rc == 0;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '/' || b < 0x20 || b > 0x7E) return false;
    }
    return true;
}

namespace {

std::string errorText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

FeedFileResult openFeedFile(const std::filesystem::path& directory, std::string_view name) {
    FeedFileResult result;
    if (!isPlainFileName(name)) {
        result.error = "not a plain file name";
        return result;
    }
    UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        result.error = errorText("cannot open directory");
        return result;
    }
    // O_NONBLOCK keeps a FIFO planted under the name from blocking the open (it fails with
    // ENXIO when nobody reads it); the type check below refuses it in any case.
    const std::string fileName(name);
    UniqueFd fd(::openat(dir.get(), fileName.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
    if (!fd.valid()) {
        result.error =
            errno == ELOOP ? std::string("a symbolic link is in the file's place") : errorText("cannot open file");
        return result;
    }
    struct stat st {};
    // Asks the open descriptor, not the name, so the answer holds for the file that will be
    // written.
    if (::fstat(fd.get(), &st) != 0) {
        result.error = errorText("cannot examine file");
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = "not a regular file";
        return result;
    }
    // Only O_NONBLOCK is cleared; the other status flags stay. fchmod covers a file that already
    // existed, whose mode openat leaves alone.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fchmod(fd.get(), 0600) != 0) {
        result.error = errorText("cannot set up file");
        return result;
    }
    result.fd = std::move(fd);
    return result;
}

}  // namespace vl
