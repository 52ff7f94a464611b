#pragma once
// Text metrics from FreeType and HarfBuzz directly, with Liberation Sans: the same numbers the
// desktop's SDL_ttf measurer gives (SDL_ttf is built with HarfBuzz on Debian, and this follows
// its sizing rule: HarfBuzz shaping with the hinted FreeType advances, the line's width from
// the glyphs' pixel boxes and the pen's end), without SDL, so the browser build measures text
// as the desktop does.
//
// Metrics are taken from the font opened at a large reference size and scaled linearly to the
// size asked for, so they do not depend on the screen's scale factor.

#include <memory>
#include <string>

#include "platform/core/display_object.h"

namespace vl {

class ShapedTextMeasurer final : public TextMeasurer {
public:
    // Opens both faces from fontDirectory(); throws std::runtime_error naming the file when a
    // font cannot be opened.
    ShapedTextMeasurer();
    ~ShapedTextMeasurer() override;
    double lineWidth(const std::string& font, double size, const std::string& text) override;
    double lineHeight(const std::string& font, double size) override;
    // From a line's top to its baseline, at `size` (where a renderer puts the glyphs).
    double ascent(const std::string& font, double size);

    // Width and height in whole pixels at the reference size (what the scaled results come from).
    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    PixelSize referenceSize(const std::string& font, const std::string& text);
    static constexpr int kReferencePx = 128;

private:
    struct Fonts;
    std::unique_ptr<Fonts> m_fonts;
};

}  // namespace vl
