/* FreeType's options for the browser build (scripts/build-web-deps passes it as
 * FT_CONFIG_OPTIONS_H): FreeType's own defaults, less the support for what Liberation Sans does
 * not have and the app never opens: compressed (WOFF, gzip, LZW) and Mac resource-fork fonts,
 * variation fonts, colour layers, SVG glyphs and BDF properties. Hinting, the bytecode
 * interpreter and embedded bitmaps stay as they are, so the metrics stay the desktop's. */
#include <freetype/config/ftoption.h>

#undef FT_CONFIG_OPTION_USE_ZLIB
#undef FT_CONFIG_OPTION_USE_LZW
#undef FT_CONFIG_OPTION_MAC_FONTS
#undef FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK
#undef FT_CONFIG_OPTION_SVG
#undef TT_CONFIG_OPTION_GX_VAR_SUPPORT
#undef TT_CONFIG_OPTION_BDF
#undef TT_CONFIG_OPTION_COLOR_LAYERS
#undef TT_SUPPORT_COLRV1
