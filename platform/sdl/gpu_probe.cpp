/*
 * Looks on Linux for a render node such as /dev/dri/renderD128; elsewhere it assumes a GPU.
 */
#include "platform/sdl/gpu_probe.h"

#include <filesystem>
#include <string>

namespace vl {

bool machineHasGpu() {
#ifdef __linux__
    // Without /dev/dri the loop has no entries: false, not an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}

}  // namespace vl
