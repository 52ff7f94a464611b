/*
 * Draws a part of a texture once at the wanted size and flip, then hands out that copy on later
 * requests. retain() draws it through a render target and moves the pixels to a streaming texture
 * when that works. Copies not asked for between two endFrame() calls are destroyed by the second;
 * clear() destroys them all, marked or not.
 */
#include "platform/sdl/scaled_copies.h"

#include "platform/sdl/texture_sweep.h"

namespace vl {

SDL_Texture* ScaledCopies::retain(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip) {
    // The source counts by its address, so new pixels in the same texture do not lead to a new
    // copy.
    const Key key{source, src.x, src.y, src.w, src.h, w, h, static_cast<int>(flip)};
    if (auto it = m_copies.find(key); it != m_copies.end()) {
        it->second.retained = true;
        return it->second.texture;
    }
    SDL_Texture* copy = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return nullptr;

    // The source's pixels as they are (no blending, no tint) onto a transparent target.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(source, &blend);
    SDL_GetTextureScaleMode(source, &scale);
    SDL_GetTextureColorMod(source, &r, &g, &b);
    SDL_GetTextureAlphaMod(source, &a);
    // Blending here would apply the opacity twice: white at alpha 128 would be stored as colour
    // 128 and darkened again when the copy is drawn.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);

    SDL_SetRenderTarget(m_renderer, copy);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    const int drawn = SDL_RenderCopyEx(m_renderer, source, &src, nullptr, 0, nullptr, flip);

    SDL_SetTextureBlendMode(source, blend);
    SDL_SetTextureColorMod(source, r, g, b);
    SDL_SetTextureAlphaMod(source, a);
    if (drawn != 0) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    // Kept as a streaming texture, whose pixels the renderer can blend itself (direct_blend.h).
    SDL_Texture* readable = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (readable && SDL_LockTexture(readable, nullptr, &pixels, &pitch) == 0) {
        // This reads the current render target, so it has to run while the copy is still selected.
        const int read = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);
        SDL_UnlockTexture(readable);
        if (read == 0) {
            SDL_DestroyTexture(copy);
            copy = readable;
            readable = nullptr;
        }
    }
    // Still set only when locking or reading failed; the target texture is then the one kept.
    if (readable) SDL_DestroyTexture(readable);
    SDL_SetTextureBlendMode(copy, blend);
    SDL_SetTextureScaleMode(copy, scale);
    m_copies.emplace(key, Entry{copy, true});
    ++m_made;
    return copy;
}

void ScaledCopies::endFrame() {
    releaseUnretainedTextures(m_copies);
}

void ScaledCopies::clear() {
    for (auto& [key, entry] : m_copies) SDL_DestroyTexture(entry.texture);
    m_copies.clear();
}

}  // namespace vl
