/*
 * Serves pre-scaled, mirrored textures from a map and builds one on a miss. A request first tries
 * the direct path, which works on locked pixels, and falls back to drawing through the renderer
 * when that path gives null. Either way the result carries the source's blend and scale mode and
 * belongs to the map, whose entries are destroyed by the frame sweep, by source or all together.
 * Keys hold the source's bare address, so copies have to go before their source does.
 */
#include "platform/sdl/renderer/scaled_copies.h"

#include "platform/sdl/renderer/direct_blend.h"
#include "platform/sdl/renderer/texture_sweep.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace vl {

SDL_Texture* ScaledCopies::retain(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip) {
    // A new texture could get the address of a destroyed one and match its old keys, hence
    // releaseMadeFrom() before a source is destroyed.
    const Key key{source, src.x, src.y, src.w, src.h, w, h, static_cast<int>(flip)};
    if (auto it = m_copies.find(key); it != m_copies.end()) {
        it->second.retained = true;
        return it->second.texture;
    }
    SDL_Texture* copy = stretched(source, src, w, h, flip);
    if (!copy) copy = drawn(source, src, w, h, flip);
    if (!copy) return nullptr;
    // Entered as already retained, so that the endFrame() of the frame that made it does not sweep
    // it. A failure is not entered: the next request tries again.
    m_copies.emplace(key, Entry{copy, true});
    ++m_made;
    return copy;
}

namespace {

// The w x h ARGB8888 pixels at `pixels` mirrored in place.
void mirror(Uint8* pixels, int pitch, int w, int h, SDL_RendererFlip flip) {
    auto row = [&](int y) { return reinterpret_cast<Uint32*>(pixels + std::ptrdiff_t(y) * pitch); };
    if (flip & SDL_FLIP_HORIZONTAL)
        for (int y = 0; y < h; ++y) std::reverse(row(y), row(y) + w);
    // Stops at h / 2 so that no pair is swapped back: with h = 5, rows 0 and 4 then 1 and 3 change
    // places, and row 2 stays.
    if (flip & SDL_FLIP_VERTICAL)
        for (int y = 0; y < h / 2; ++y) std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
}

}  // namespace

// The copy made from the source's own pixels, as SDL's software renderer makes it when it
// copies a texture scaled: SDL_SoftStretchLinear (or, with nearest scaling, its plain stretch)
// from the source rectangle to the whole copy, then mirrored texel for texel. This skips the
// render target, its clearing and reading its pixels back.
SDL_Texture* ScaledCopies::stretched(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip) {
    int tw = 0, th = 0;
    if (!isReadableTexture(source) || SDL_QueryTexture(source, nullptr, nullptr, &tw, &th) != 0) return nullptr;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureScaleMode(source, &scale);
    SDL_GetTextureBlendMode(source, &blend);
    SDL_Texture* copy = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!copy) return nullptr;
    void* from = nullptr;
    void* to = nullptr;
    int fromPitch = 0, toPitch = 0;
    bool made = false;
    if (SDL_LockTexture(source, nullptr, &from, &fromPitch) == 0) {
        if (SDL_LockTexture(copy, nullptr, &to, &toPitch) == 0) {
            // Both surfaces only borrow the locked pixels: freeing them leaves the textures'
            // memory alone, and they are used only while the locks are held.
            SDL_Surface* in = SDL_CreateRGBSurfaceWithFormatFrom(from, tw, th, 32, fromPitch, SDL_PIXELFORMAT_ARGB8888);
            SDL_Surface* out = SDL_CreateRGBSurfaceWithFormatFrom(to, w, h, 32, toPitch, SDL_PIXELFORMAT_ARGB8888);
            if (in && out) {
                SDL_Rect area = src;
                // Same size, as when only mirroring is wanted: rows are copied as they are.
                // Nothing clips here, so src must lie inside the texture. With src.x = 10 and
                // src.y = 3, the first row is read from 3 * fromPitch + 40 bytes.
                if (src.w == w && src.h == h) {
                    for (int y = 0; y < h; ++y)
                        std::memcpy(static_cast<Uint8*>(to) + std::ptrdiff_t(y) * toPitch,
                                    static_cast<const Uint8*>(from) + std::ptrdiff_t(src.y + y) * fromPitch +
                                        std::ptrdiff_t(src.x) * 4,
                                    std::size_t(w) * 4);
                    made = true;
                } else if (scale == SDL_ScaleModeNearest) {
                    // A surface with an alpha channel blends by default, which would mix the
                    // source with whatever the new texture holds; without blending, colour and
                    // alpha are copied over.
                    SDL_SetSurfaceBlendMode(in, SDL_BLENDMODE_NONE);
                    made = SDL_BlitScaled(in, &area, out, nullptr) == 0;
                } else {
                    made = SDL_SoftStretchLinear(in, &area, out, nullptr) == 0;
                }
                if (made) mirror(static_cast<Uint8*>(to), toPitch, w, h, flip);
            }
            if (in) SDL_FreeSurface(in);
            if (out) SDL_FreeSurface(out);
            SDL_UnlockTexture(copy);
        }
        SDL_UnlockTexture(source);
    }
    // Reached with made false when a lock, a surface or the stretch failed; the null makes
    // retain() try drawn() instead.
    if (!made) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    SDL_SetTextureBlendMode(copy, blend);
    SDL_SetTextureScaleMode(copy, scale);
    return copy;
}

// The copy drawn by the renderer into a target and read back: for a source whose pixels
// cannot be read here.
SDL_Texture* ScaledCopies::drawn(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip) {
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
    // These settings belong to the shared source texture, so they are put back right after the
    // copy, before its result is looked at.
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
        // Reads the current render target, so copy must still be the target here.
        const int read = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);
        SDL_UnlockTexture(readable);
        if (read == 0) {
            SDL_DestroyTexture(copy);
            copy = readable;
            readable = nullptr;
        }
    }
    // Still set only when the lock or the read failed; the target texture itself is then returned,
    // so one of the two survives in either case.
    if (readable) SDL_DestroyTexture(readable);
    SDL_SetTextureBlendMode(copy, blend);
    SDL_SetTextureScaleMode(copy, scale);
    return copy;
}

void ScaledCopies::endFrame() { releaseUnretainedTextures(m_copies); }

void ScaledCopies::releaseMadeFrom(SDL_Texture* source) {
    // Keys sort by source first, and INT_MIN is the least value of the other fields, so the search
    // lands on the source's first copy and the rest follow it without a gap.
    const Key first{source, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN};
    for (auto it = m_copies.lower_bound(first); it != m_copies.end() && std::get<0>(it->first) == source;) {
        SDL_DestroyTexture(it->second.texture);
        it = m_copies.erase(it);
    }
}

// Also run by the destructor, so the renderer must outlive this object: SDL frees a renderer's
// textures along with it.
void ScaledCopies::clear() {
    for (auto& [key, entry] : m_copies) SDL_DestroyTexture(entry.texture);
    m_copies.clear();
}

}  // namespace vl
