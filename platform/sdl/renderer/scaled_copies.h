#pragma once
// Copies of textures already scaled (and mirrored) to the pixel size they are drawn at, for
// SDL's software renderer.
//
// That renderer draws a scaled or mirrored image by making a scratch surface of the whole
// destination size on every draw (zeroed, stretched into, then blended), also for the parts
// that lie off the output: an image that fills the screen, or a zoomed spine twice its height,
// costs several megabytes of allocation and filling per frame. Drawn 1:1, an image is one
// blend straight onto the output. So the renderer draws a scaled image as the unscaled copy
// of the region that shows, made once and kept for as long as frames keep drawing it at that
// size (like the textures of ImageCache): a still picture costs no scaling at all, and a
// moving one no more than before.
//
// A copy is kept as a streaming texture, so that the renderer can read its pixels and blend
// them itself (direct_blend.h). From a source whose pixels can be read, it is made straight
// from them with the stretch SDL's renderer itself scales with, then mirrored texel for texel
// (a tenth of the time of drawing it into a render target and reading that back); any other
// source is drawn by the renderer. A copy is keyed by its source texture, the source
// rectangle, the size and the mirroring. (Blended directly, an image mirrored at its own size
// needs no copy: it is read mirrored.)
// endFrame() releases the copies no draw asked for since the last one; it runs with the
// image cache's, so a copy never outlives the texture it was made from.

#include <SDL.h>

#include <cstddef>
#include <map>
#include <tuple>

namespace vl {

class ScaledCopies {
public:
    explicit ScaledCopies(SDL_Renderer* renderer) : m_renderer(renderer) {}
    ~ScaledCopies() { clear(); }
    ScaledCopies(const ScaledCopies&) = delete;
    ScaledCopies& operator=(const ScaledCopies&) = delete;

    // `source`'s rectangle `src` scaled to w x h and mirrored as `flip` says, in a texture
    // with the source's blend and scale mode; null when it cannot be made. Making it may change
    // the render target: the caller puts its own back.
    SDL_Texture* retain(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip);
    void endFrame();
    void clear();
    // Releases at once every copy made from `source` (which is about to go).
    void releaseMadeFrom(SDL_Texture* source);
    std::size_t size() const { return m_copies.size(); }
    // How many copies were made so far: at rest a frame makes none.
    std::size_t made() const { return m_made; }

private:
    SDL_Texture* stretched(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip);
    SDL_Texture* drawn(SDL_Texture* source, const SDL_Rect& src, int w, int h, SDL_RendererFlip flip);

    using Key = std::tuple<SDL_Texture*, int, int, int, int, int, int, int>;
    struct Entry {
        SDL_Texture* texture = nullptr;
        bool retained = false;
    };
    SDL_Renderer* m_renderer;
    std::map<Key, Entry> m_copies;
    std::size_t m_made = 0;
};

}  // namespace vl
