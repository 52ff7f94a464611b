/*
 * Turns lines of text into textures and caches them by font file, size and text. On a miss,
 * retain() takes the font from fontFor(), renders the glyphs and stores the line already marked as
 * used. endFrame() belongs after a frame's drawing: it drops unmarked lines and clears the other
 * marks, so a pointer from retain() holds only until its line is swept.
 */
#include "platform/sdl/renderer/text_rasterizer.h"

#include "platform/sdl/renderer/direct_blend.h"
#include "platform/sdl/renderer/texture_sweep.h"

#include <algorithm>

#include "platform/services/font_files.h"

namespace vl {

TextRasterizer::TextRasterizer(SDL_Renderer* renderer, Reporter report)
    : m_renderer(renderer), m_report(std::move(report)) {
    m_ttfReady = TTF_Init() == 0;
    if (!m_ttfReady && m_report) m_report(std::string("text not drawn: TTF_Init: ") + TTF_GetError());
}

TextRasterizer::~TextRasterizer() {
    for (auto& [key, line] : m_lines) SDL_DestroyTexture(line.texture);
    for (auto& [file, font] : m_fonts)
        if (font) TTF_CloseFont(font);
    // SDL_ttf counts initialisations; this balances ours.
    if (m_ttfReady) TTF_Quit();
}

TTF_Font* TextRasterizer::fontFor(const std::string& file) {
    if (auto it = m_fonts.find(file); it != m_fonts.end()) return it->second;
    const std::string path = fontDirectory() + "/" + file;
    TTF_Font* font = m_ttfReady ? TTF_OpenFont(path.c_str(), 16) : nullptr;
    // When SDL_ttf did not start, the constructor has already reported it, so nothing more is said
    // per font.
    if (!font && m_ttfReady && m_report) m_report("text not drawn: cannot open font " + path + ": " + TTF_GetError());
    // A font that failed stays null so the failure is reported once.
    m_fonts.emplace(file, font);
    return font;
}

const TextRasterizer::Line* TextRasterizer::retain(const std::string& fontName, int pixelSize,
                                                   const std::string& text) {
    if (text.empty()) return nullptr;
    // Clamped before the key is built, so requests for 600 and 900 share the entry made at 512.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const std::string file = fontFileFor(fontName);
    // The text comes last, so line feeds inside it cannot be mistaken for the separators.
    std::string key = file + '\n' + std::to_string(pixelSize) + '\n' + text;
    if (auto it = m_lines.find(key); it != m_lines.end()) {
        it->second.retained = true;
        return &it->second;
    }
    TTF_Font* font = fontFor(file);
    // One font object serves all sizes of its file, so the size is set before each rendering.
    if (!font || TTF_SetFontSize(font, pixelSize) != 0) return nullptr;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return nullptr;                                     // nothing drawable in the text (e.g. only blanks)
    SDL_Texture* texture = makeReadableTexture(m_renderer, surface);  // see direct_blend.h
    Line line{texture, surface->w, surface->h, pixelSize, true};
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return &m_lines.emplace(std::move(key), line).first->second;
}

void TextRasterizer::endFrame() { releaseUnretainedTextures(m_lines); }

}  // namespace vl
