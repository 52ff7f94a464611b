#include "platform/sdl/renderer/scaled_copies.h"

#include "platform/sdl/renderer/direct_blend.h"
#include "platform/sdl/renderer/texture_sweep.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace vl {

SDL_Texture* ScaledCopies::find(const Key& key) {
    const auto it = m_copies.find(key);
    if (it == m_copies.end()) return nullptr;
    it->second.retained = true;
    return it->second.texture;
}

SDL_Texture* ScaledCopies::retain(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip) {
    const Key key{source, {0, src.x, src.y, src.w, src.h, w, h, static_cast<int>(flip)}};
    if (SDL_Texture* kept = find(key)) return kept;
    SDL_Texture* copy = stretched(source, src, w, h, flip);
    if (!copy) copy = drawn(source, src, w, h, flip);
    if (!copy) return nullptr;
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
    copy = readBack(copy, w, h);
    SDL_SetTextureBlendMode(copy, blend);
    SDL_SetTextureScaleMode(copy, scale);
    return copy;
}

// The target `target` (the renderer's current one, w x h) as a streaming texture, whose pixels
// the renderer can blend itself (direct_blend.h); the target itself where they cannot be read.
SDL_Texture* ScaledCopies::readBack(SDL_Texture* target, int w, int h) {
    SDL_Texture* readable = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (readable && SDL_LockTexture(readable, nullptr, &pixels, &pitch) == 0) {
        const int read = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);
        SDL_UnlockTexture(readable);
        if (read == 0) {
            SDL_DestroyTexture(target);
            return readable;
        }
    }
    if (readable) SDL_DestroyTexture(readable);
    return target;
}

QuarterTurnFan quarterTurnFan(const SDL_Vertex corners[4]) {
    QuarterTurnFan fan{{corners[0], corners[1], corners[2], corners[3], {}}};
    fan.vertices[4].position = {(corners[0].position.x + corners[2].position.x) / 2,
                                (corners[0].position.y + corners[2].position.y) / 2};
    fan.vertices[4].color = corners[0].color;
    fan.vertices[4].tex_coord = {0.5f, 0.5f};
    return fan;
}

// SDL's software renderer puts a triangle's corners on whole pixels, cut towards zero, and
// decides each pixel's texel from those alone; moved by whole pixels, the same corners give
// the same texels on the same pixels, moved. The copy holds the piece of the fan's pixels that
// lies on `shown`, drawn with its corners moved by that piece's top-left corner.
SDL_Texture* ScaledCopies::retainTurned(SDL_Texture* source, const QuarterTurnFan& fan, const SDL_Rect& shown,
                                        SDL_Rect* placed) {
    *placed = SDL_Rect{0, 0, 0, 0};
    int x[5], y[5];
    for (int i = 0; i < 5; ++i) {
        x[i] = static_cast<int>(fan.vertices[i].position.x);
        y[i] = static_cast<int>(fan.vertices[i].position.y);
    }
    // Each triangle covers pixels of its corners' box: [least, greatest) across and down.
    const SDL_Rect box{*std::min_element(x, x + 5), *std::min_element(y, y + 5),
                       *std::max_element(x, x + 5) - *std::min_element(x, x + 5),
                       *std::max_element(y, y + 5) - *std::min_element(y, y + 5)};
    SDL_Rect piece{};
    if (!SDL_IntersectRect(&box, &shown, &piece)) return nullptr;
    *placed = piece;
    Key key{source, {1, piece.w, piece.h}};
    for (int i = 0; i < 5; ++i) {
        key.second[3 + 2 * i] = x[i] - piece.x;
        key.second[4 + 2 * i] = y[i] - piece.y;
    }
    SDL_Texture* copy = find(key);
    if (!copy) {
        QuarterTurnFan moved = fan;
        for (int i = 0; i < 5; ++i) {
            moved.vertices[i].position = {float(x[i] - piece.x), float(y[i] - piece.y)};
            moved.vertices[i].color = SDL_Color{255, 255, 255, 255};
        }
        copy = drawnTurned(source, moved, piece.w, piece.h);
        if (!copy) return nullptr;
        m_copies.emplace(key, Entry{copy, true});
        ++m_made;
    }
    return copy;
}

// The fan's texels as they are (no blending, no tint) onto a transparent w x h target.
SDL_Texture* ScaledCopies::drawnTurned(SDL_Texture* source, const QuarterTurnFan& fan, int w, int h) {
    SDL_Texture* copy = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &blend);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetRenderTarget(m_renderer, copy);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    const int drawn = SDL_RenderGeometry(m_renderer, source, fan.vertices, 5, QuarterTurnFan::indices, 12);
    SDL_RenderFlush(m_renderer);  // drawn while the source is unblended
    SDL_SetTextureBlendMode(source, blend);
    if (drawn != 0) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    copy = readBack(copy, w, h);
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    return copy;
}

void ScaledCopies::endFrame() { releaseUnretainedTextures(m_copies); }

void ScaledCopies::releaseMadeFrom(SDL_Texture* source) {
    Key first{source, {}};
    first.second.fill(INT_MIN);
    for (auto it = m_copies.lower_bound(first); it != m_copies.end() && it->first.first == source;) {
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
