#pragma once
// Drawing straight onto the pixels of SDL's software renderer's output, for what that
// renderer is slowest at: a translucent rectangle square to the axes (its triangle filler
// costs several nanoseconds a pixel) and an image drawn 1:1 (its blitter about three).
//
// The arithmetic is SDL's own for 32-bit ARGB with straight alpha, so that a frame comes out
// as SDL draws it (to within one step a channel, where SDL's blitter rounds a little
// differently): a source channel s with opacity a over a destination channel d gives
//     s * a / 255 + d * (255 - a) / 255,
// the destination's alpha a + da * (255 - a) / 255, each quotient cut to a whole number.
// The loops use plain integer lanes that the compiler turns into vector code.
//
// Only surfaces and textures in SDL_PIXELFORMAT_ARGB8888 are drawn here; a texture is read
// through SDL_LockTexture, which the software renderer answers with the texture's own pixels
// when the texture was made streaming (see makeReadableTexture).

#include <SDL.h>

namespace vl {

// Pixels of an ARGB8888 image: `pitch` in bytes.
struct PixelRect {
    Uint32* pixels = nullptr;
    int pitch = 0;
    int w = 0, h = 0;
    Uint32* row(int y) const { return reinterpret_cast<Uint32*>(reinterpret_cast<Uint8*>(pixels) + y * pitch); }
};

// `color` (straight alpha) blended over the w x h pixels of `dst`; with a == 255 it replaces them.
void blendFill(const PixelRect& dst, SDL_Color color);

// Whose arithmetic an image is blended with. SDL's blitter, which copies a rectangle, takes
// a quicker formula for an image's own alpha without modulation (see direct_blend.cpp); its
// triangle filler, which draws turned images, blends every pixel by the formula above.
enum class BlendArithmetic { blitter, triangles };

// The first w x h pixels of `src` onto those of `dst`, the source's channels multiplied by
// `mod` (SDL's colour and alpha modulation). `blend` false copies (the alpha modulation
// then has no effect, as in SDL's blend mode none); true blends over what is there.
// `flipX` and `flipY` draw the source mirrored: pixel (x, y) of `dst` then takes the source's
// (w - 1 - x, y), (x, h - 1 - y) or both, read from the same w x h pixels at `src`.
void blendImage(const PixelRect& dst, const Uint32* src, int srcPitch, SDL_Color mod, bool blend, bool flipX = false,
                bool flipY = false, BlendArithmetic arithmetic = BlendArithmetic::blitter);

// A texture with the surface's pixels. On the software renderer it is made streaming in
// ARGB8888, so that the drawing above can read it; elsewhere it is made as SDL makes it.
SDL_Texture* makeReadableTexture(SDL_Renderer* renderer, SDL_Surface* surface);

// The access a texture is made with so that it can be read as above: streaming on the
// software renderer, static elsewhere.
SDL_TextureAccess readableTextureAccess(SDL_Renderer* renderer);
// Whether the drawing above can read `texture`'s pixels (an ARGB8888 streaming texture).
bool isReadableTexture(SDL_Texture* texture);

// Whether `renderer` is SDL's software renderer.
bool isSoftwareRenderer(SDL_Renderer* renderer);

}  // namespace vl
