#pragma once
// Lines of text rasterised by SDL2_ttf at the pixel size they are drawn at, so text is crisp
// at every scale. Glyphs are white with their coverage as opacity; the renderer tints them
// with the text's colour. Fonts are those of the text measurer (font_files.h).
// Like images, a line's texture lives while frames keep drawing it.

#include <SDL.h>
#include <SDL_ttf.h>

#include <functional>
#include <map>
#include <string>

namespace vl {

class TextRasterizer {
public:
    using Reporter = std::function<void(const std::string& line)>;
    // The largest pixel size glyphs are rasterised at; beyond it lines are scaled up.
    static constexpr int kMaxPixelSize = 512;

    struct Line {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;  // pixels
        int pixelSize = 0;
        bool retained = false;
    };

    TextRasterizer(SDL_Renderer* renderer, Reporter report);
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // One line of `text` (UTF-8) in `font` at `pixelSize` (clamped to 1..kMaxPixelSize);
    // null for an empty line or when the font cannot be opened.
    const Line* retain(const std::string& font, int pixelSize, const std::string& text);
    // Releases every line not retained since the last endFrame().
    void endFrame();
    std::size_t loadedLines() const { return m_lines.size(); }

private:
    TTF_Font* fontFor(const std::string& file);

    SDL_Renderer* m_renderer;
    Reporter m_report;
    bool m_ttfReady = false;
    std::map<std::string, TTF_Font*> m_fonts;  // by file; the size is set per line
    std::map<std::string, Line> m_lines;       // by file, size and text
};

}  // namespace vl
