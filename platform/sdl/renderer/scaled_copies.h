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
//
// An image turned a quarter (the chart panel's turned labels) is drawn by SDL as triangles,
// whose filler blends pixel by pixel with two divisions each to find the texel: about 7 ns a
// pixel, 2.5 ms of a 6 ms frame for the panel's two labels at 2048x1536. Its copy holds the
// texels that filler would put on each pixel of the piece on show, drawn once by SDL itself
// onto a transparent surface from the same whole-pixel corners (the filler works on whole
// pixels), so that blending the copy 1:1 gives the pixels SDL gives.

#include <SDL.h>

#include <array>
#include <cstddef>
#include <map>
#include <utility>

namespace vl {

// A textured quad turned a quarter (square to the axes, the image's axes swapped) as four
// triangles about its centre, corners in the quad's order. SDL's software renderer copies any
// two triangles that make an upright rectangle as a plain (at most flipped) copy, which would
// lose the turn; four about the centre are drawn as triangles.
struct QuarterTurnFan {
    SDL_Vertex vertices[5];
    static constexpr int indices[12] = {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0};
};
QuarterTurnFan quarterTurnFan(const SDL_Vertex corners[4]);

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
    // What SDL's software renderer would draw of `source` as `fan` (untinted, unblended) inside
    // `shown` of its output: a copy blended with BLEND, to be drawn 1:1 at `*placed`. Null, with
    // `placed` empty, when nothing of it shows; null with `placed` set when it cannot be made.
    // Making it may change the render target: the caller puts its own back.
    SDL_Texture* retainTurned(SDL_Texture* source, const QuarterTurnFan& fan, const SDL_Rect& shown, SDL_Rect* placed);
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
    SDL_Texture* drawnTurned(SDL_Texture* source, const QuarterTurnFan& fan, int w, int h);
    SDL_Texture* readBack(SDL_Texture* target, int w, int h);

    // The source and what was made of it: a scaled copy (kind 0: the source rectangle, the
    // size, the mirroring) or a turned one (kind 1: the size, the fan's corners and centre).
    using Key = std::pair<SDL_Texture*, std::array<int, 13>>;
    SDL_Texture* find(const Key& key);
    struct Entry {
        SDL_Texture* texture = nullptr;
        bool retained = false;
    };
    SDL_Renderer* m_renderer;
    std::map<Key, Entry> m_copies;
    std::size_t m_made = 0;
};

}  // namespace vl
