#pragma once
// Where the app's fonts come from: Liberation Sans files in one folder. "Helvetica" is
// Liberation Sans Regular, "Helvetica-Bold" Liberation Sans Bold, and any other name (the
// system font) Liberation Sans Regular.

#include <string>

namespace vl {

// The font file that serves a font name.
std::string fontFileFor(const std::string& fontName);
// The folder the fonts are read from: $VL_FONT_DIR, else the build's default.
std::string fontDirectory();

}  // namespace vl
