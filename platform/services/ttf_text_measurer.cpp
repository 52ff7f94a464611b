/*
 * Measures text through SDL_ttf on fonts opened once at kReferencePx and kept by file name until
 * the measurer is destroyed. Whole-pixel results are scaled linearly to the size asked for, so 100
 * pixels at size 16 become 12.5.
 */
#include "platform/services/ttf_text_measurer.h"

#include <SDL_ttf.h>

#include <stdexcept>

namespace vl {

namespace {
constexpr int kReferencePx = 128;
}

struct TtfTextMeasurer::Fonts {
    std::map<std::string, TTF_Font*> open;  // by file name
    ~Fonts() {
        for (auto& [name, font] : open) TTF_CloseFont(font);
    }
    TTF_Font* get(const std::string& fontName) {
        const std::string file = fontFileFor(fontName);
        // Names that map to the same file share one open font, which also keeps it from being
        // closed twice.
        if (auto it = open.find(file); it != open.end()) return it->second;
        const std::string path = fontDirectory() + "/" + file;
        TTF_Font* font = TTF_OpenFont(path.c_str(), kReferencePx);
        if (!font) throw std::runtime_error("cannot open font " + path + ": " + TTF_GetError());
        open.emplace(file, font);
        return font;
    }
};

TtfTextMeasurer::TtfTextMeasurer() {
    // SDL_ttf must be running before any font is opened.
    if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    m_fonts = std::make_unique<Fonts>();
    // Open both faces now so a missing font is reported at start-up, not mid-scene.
    m_fonts->get("Helvetica");
    m_fonts->get("Helvetica-Bold");
}

TtfTextMeasurer::~TtfTextMeasurer() {
    // Fonts have to be closed before TTF_Quit shuts the library down.
    m_fonts.reset();
    // SDL_ttf counts initialisations; this balances ours.
    TTF_Quit();
}

double TtfTextMeasurer::lineWidth(const std::string& font, double size, const std::string& text) {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    // A text that cannot be measured counts as having no width, like an empty one.
    if (TTF_SizeUTF8(m_fonts->get(font), text.c_str(), &w, &h) != 0) return 0;
    return w * size / kReferencePx;
}

double TtfTextMeasurer::lineHeight(const std::string& font, double size) {
    return TTF_FontHeight(m_fonts->get(font)) * size / kReferencePx;
}

}  // namespace vl
