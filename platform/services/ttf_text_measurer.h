#pragma once
// Text metrics from FreeType (through SDL2_ttf) with Liberation Sans, so that layout is the
// same headless and on screen. "Helvetica" is Liberation Sans Regular, "Helvetica-Bold"
// Liberation Sans Bold, and any other name (the system font) Liberation Sans Regular.
//
// Metrics are taken from the font opened at a large reference size and scaled linearly to
// the size asked for, so they do not depend on the screen's scale factor.

#include <map>
#include <memory>
#include <string>

#include "platform/core/display_object.h"
#include "platform/services/font_files.h"

namespace vl {

class TtfTextMeasurer final : public TextMeasurer {
public:
    // Throws std::runtime_error naming the file when a font cannot be opened.
    TtfTextMeasurer();
    ~TtfTextMeasurer() override;
    double lineWidth(const std::string& font, double size, const std::string& text) override;
    double lineHeight(const std::string& font, double size) override;

private:
    struct Fonts;
    std::unique_ptr<Fonts> m_fonts;
};

}  // namespace vl
