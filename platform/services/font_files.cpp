/*
 * Maps a font name to a file name and finds the folder separately; an empty VL_FONT_DIR counts as
 * unset.
 */
#include "platform/services/font_files.h"

#include <cstdlib>

namespace vl {

std::string fontFileFor(const std::string& fontName) {
    if (fontName == "Helvetica-Bold") return "LiberationSans-Bold.ttf";
    return "LiberationSans-Regular.ttf";
}

std::string fontDirectory() {
    if (const char* dir = std::getenv("VL_FONT_DIR"); dir && *dir) return dir;
    return VL_DEFAULT_FONT_DIR;
}

}  // namespace vl
