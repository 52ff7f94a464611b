/*
 * Sizes a line of text by shaping it with HarfBuzz and joining its glyphs' hinted pixel boxes into
 * one. Measuring happens in whole pixels on a face opened at kReferencePx, and the results are
 * then scaled to the size asked for. The FreeType library, the open faces with their cached boxes
 * and one shaping buffer are shared by the calls on a measurer and changed by them, so two threads
 * must not use one measurer at once.
 */
#include "platform/services/shaped_text_measurer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/core/fatal_error.h"
#include "platform/services/font_files.h"

namespace vl {

namespace {
// 26.6 fixed point to whole pixels, rounding down and up.
int floor26(long v) { return static_cast<int>((v & -64) / 64); }
// The mask makes the division exact, so negative values round the right way too: 65 gives 2 here,
// and -1 gives -1 in floor26, where a plain division would give 0.
int ceil26(long v) { return static_cast<int>(((v + 63) & -64) / 64); }

// The hinted pixel box of one glyph: the bitmap FreeType would render, or the outline's box
// rounded outwards when it has none.
struct GlyphBox {
    int left = 0, top = 0, width = 0, rows = 0;
};

struct Face {
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    int ascent = 0;  // pixels
    int height = 0;  // pixels
    std::map<unsigned, GlyphBox> boxes;
    // The HarfBuzz font refers to the FT_Face without owning it, so it goes first.
    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (face) FT_Done_Face(face);
    }
    // Map nodes do not move, so the returned reference stays good while later glyphs are added. A
    // glyph that fails to load is cached as an empty box and not tried again.
    const GlyphBox& box(unsigned index) {
        if (auto it = boxes.find(index); it != boxes.end()) return it->second;
        GlyphBox b;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            b = {slot->bitmap_left, slot->bitmap_top, static_cast<int>(slot->bitmap.width),
                 static_cast<int>(slot->bitmap.rows)};
            if (b.left == 0 && b.top == 0 && b.width == 0 && b.rows == 0) {
                const FT_Glyph_Metrics& m = slot->metrics;
                // Both edges are rounded outwards: a bearing of 70 and a width of 500 give 1 and
                // 9, a box 8 pixels wide.
                const int minx = floor26(m.horiBearingX), maxx = ceil26(m.horiBearingX + m.width);
                const int maxy = floor26(m.horiBearingY), miny = maxy - ceil26(m.height);
                b = {minx, maxy, maxx - minx, maxy - miny};
            }
        }
        return boxes.emplace(index, b).first->second;
    }
};
}  // namespace

struct ShapedTextMeasurer::Fonts {
    FT_Library library = nullptr;
    std::map<std::string, std::unique_ptr<Face>> open;  // by file name
    hb_buffer_t* buffer = nullptr;
    ~Fonts() {
        if (buffer) hb_buffer_destroy(buffer);
        // Faces must be closed while their library still exists, and members would only be
        // destroyed after this body has run.
        open.clear();
        if (library) FT_Done_FreeType(library);
    }
    // The cache key is the file, so font names that map to the same file share one face and its
    // boxes.
    Face& get(const std::string& fontName) {
        const std::string file = fontFileFor(fontName);
        if (auto it = open.find(file); it != open.end()) return *it->second;
        const std::string path = fontDirectory() + "/" + file;
        auto face = std::make_unique<Face>();
        if (FT_New_Face(library, path.c_str(), 0, &face->face) != 0) fail("cannot open font " + path);
        FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
        // A zero width follows the height and zero resolutions mean 72 dpi, so one point is one
        // pixel.
        if (FT_Set_Char_Size(face->face, 0, kReferencePx * 64, 0, 0) != 0) fail("cannot size font " + path);
        const FT_Fixed scale = face->face->size->metrics.y_scale;
        face->ascent = ceil26(FT_MulFix(face->face->ascender, scale));
        // The descender is negative, and the sum is rounded once: at a scale of 4, 1854 and -434
        // units give 9152/64 = 143, where rounding the two parts apart would give 144.
        face->height = ceil26(FT_MulFix(face->face->ascender - face->face->descender, scale));
        face->hb = hb_ft_font_create(face->face, nullptr);
        // Advances from the hinted glyphs, as they are drawn.
        hb_ft_font_set_load_flags(face->hb, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
        hb_ft_font_changed(face->hb);
        return *open.emplace(file, std::move(face)).first->second;
    }
};

ShapedTextMeasurer::ShapedTextMeasurer() : m_fonts(std::make_unique<Fonts>()) {
    if (FT_Init_FreeType(&m_fonts->library) != 0) fail("cannot start FreeType");
    m_fonts->buffer = hb_buffer_create();
    // Open both faces now so a missing font is reported at start-up, not mid-scene.
    m_fonts->get("Helvetica");
    m_fonts->get("Helvetica-Bold");
}

// Defined here because destroying the unique_ptr needs the complete Fonts type.
ShapedTextMeasurer::~ShapedTextMeasurer() = default;

ShapedTextMeasurer::PixelSize ShapedTextMeasurer::referenceSize(const std::string& font, const std::string& text) {
    Face& face = m_fonts->get(font);
    hb_buffer_t* buffer = m_fonts->buffer;
    hb_buffer_reset(buffer);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_UNKNOWN);
    // The length of -1 reads up to the first NUL.
    hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
    hb_shape(face.hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);

    // Pen positions in 26.6; the box in pixels, starting at the pen's origin and the line's
    // height.
    long x = 0, y = 0;
    // Starting from the full line height means an empty text measures 0 by face.height.
    int minx = 0, maxx = 0, miny = 0, maxy = face.height;
    for (unsigned g = 0; g < count; ++g) {
        // After shaping, `codepoint` holds a glyph index, not a character.
        const GlyphBox& b = face.box(info[g].codepoint);
        const long penX = x + pos[g].x_offset;
        // Here y grows downwards from the line's top, while HarfBuzz offsets grow upwards, hence
        // the subtraction.
        const long penY = y + (static_cast<long>(face.ascent) << 6) - pos[g].y_offset;
        x += pos[g].x_advance;
        y += pos[g].y_advance;
        const int left = floor26(penX) + b.left;
        const int top = floor26(penY) - b.top;
        minx = std::min(minx, left);
        maxx = std::max(maxx, left + b.width);
        miny = std::min(miny, top);
        maxy = std::max(maxy, top + b.rows);
    }
    // A line of spaces alone still has the pen's width.
    maxx = std::max(maxx, floor26(x));
    // Ink left of the origin widens the result: edges at -2 and 50 give 52.
    return {maxx - minx, maxy - miny};
}

double ShapedTextMeasurer::lineWidth(const std::string& font, double size, const std::string& text) {
    if (text.empty()) return 0;
    // 300 reference pixels at size 16 give 300 * 16 / 128 = 37.5; the fraction is kept.
    return referenceSize(font, text).width * size / kReferencePx;
}

double ShapedTextMeasurer::lineHeight(const std::string& font, double size) {
    return m_fonts->get(font).height * size / kReferencePx;
}

double ShapedTextMeasurer::ascent(const std::string& font, double size) {
    return m_fonts->get(font).ascent * size / kReferencePx;
}

}  // namespace vl
