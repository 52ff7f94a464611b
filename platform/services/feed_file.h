#pragma once
// Opening the file a download is written into. The file lies in the app's private temporary
// directory under a name the app chose; opening it must never follow a link planted in its
// place, nor write into anything but a plain file there.

#include <filesystem>
#include <string>
#include <string_view>

namespace vl {

// A file descriptor that closes itself. Move-only.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    // Closes the descriptor now; false when close reported an error (data may be lost).
    bool reset();

private:
    int m_fd = -1;
};

struct FeedFileResult {
    UniqueFd fd;        // valid when the file is open for writing
    std::string error;  // why not, when it is not
};

// Opens `name` in `directory` for writing, emptying an existing file, creating it with mode
// 0600 otherwise (an existing one is set to 0600 too). Refused: a name that is not a plain
// file name (empty, ".", "..", containing '/', control characters or bytes above 0x7E), a
// symbolic link in its place (O_NOFOLLOW) and anything but a regular file (a FIFO, a device,
// a directory). The descriptor is close-on-exec.
FeedFileResult openFeedFile(const std::filesystem::path& directory, std::string_view name);

// True for a plain file name that openFeedFile accepts.
bool isPlainFileName(std::string_view name);

}  // namespace vl
