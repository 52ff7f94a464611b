// The renderer's own blending on the software renderer's surface against SDL's: first the
// arithmetic over every source opacity and a spread of colours, then whole frames drawn both
// ways (translucent fills over images, images with partial alpha, faded images, tinted text,
// a masked group, turned and off-pixel shapes left to SDL) at one and two pixels a unit. Both
// must agree to within one step a channel; images and texts turned a quarter, exactly.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "platform/core/runtime.h"
#include "platform/sdl/renderer/direct_blend.h"
#include "platform/sdl/renderer/scaled_copies.h"
#include "platform/sdl/renderer/software_shot.h"
#include "platform/services/shaped_text_measurer.h"
#include "support/scratch_dir.h"

namespace vl {
namespace {

// The pitch counts bytes and can exceed four times the width, so the offset is added to a byte
// pointer before the cast to pixels. Callers index the result in whole pixels; y is not checked
// against the height.
Uint32* rowOf(SDL_Surface* s, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

// Calls `colour` once for every pixel and stores its value whole, so it must return 0xAARRGGBB to
// suit the ARGB8888 format, with colour channels not multiplied by alpha.
SurfacePtr makeSurface(int w, int h, const std::function<Uint32(int, int)>& colour) {
    SurfacePtr s{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rowOf(s.get(), y)[x] = colour(x, y);
    return s;
}

// The largest difference of any channel between two surfaces of one size, and where.
struct Difference {
    // x and y stay at -1 when the two surfaces are identical, since a place is recorded just for a
    // difference above zero.
    int most = 0, x = -1, y = -1;
    Uint32 ours = 0, theirs = 0;
};
// Walks both surfaces by the size of `ours`, so `theirs` must be at least as large. Alpha is
// compared like the colour channels, as the fourth shift, 24, reaches the top byte.
Difference compare(SDL_Surface* ours, SDL_Surface* theirs) {
    Difference d;
    for (int y = 0; y < ours->h; ++y) {
        for (int x = 0; x < ours->w; ++x) {
            const Uint32 a = rowOf(ours, y)[x], b = rowOf(theirs, y)[x];
            for (int shift = 0; shift < 32; shift += 8) {
                // The channels become signed before the subtraction: 0x10 against 0x12 gives -2,
                // then 2, where unsigned values would wrap round to a huge number.
                const int diff = std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
                // The strict comparison keeps the first pixel met, row by row, among those that
                // share the largest difference.
                if (diff > d.most) d = {diff, x, y, a, b};
            }
        }
    }
    return d;
}

std::string describe(const Difference& d) {
    char text[96];
    std::snprintf(text, sizeof text, "at %d,%d ours %08x, SDL's %08x", d.x, d.y, d.ours, d.theirs);
    return text;
}

// Sources of every opacity (across) in a spread of colours (down) over a spread of backgrounds.
Uint32 sourceColour(int x, int y) {
    return Uint32(x) << 24 | Uint32(y * 37 % 256) << 16 | Uint32(y * 91 % 256) << 8 | Uint32(255 - y * 13 % 256);
}
// Stretches of clear pixels (in colour), opaque ones, clear ones with one translucent pixel
// inside, opaque ones with one nearly opaque, and every opacity, each 23 pixels long and
// shifted from row to row, so that they start and end everywhere in the blending's runs of
// pixels.
Uint32 stretchesColour(int x, int y) {
    const int along = x + y * 7;
    const Uint32 colour = sourceColour(x, y) & 0xFFFFFFu;
    switch (along / 23 % 5) {
        case 0: return colour;
        case 1: return 0xFF000000u | colour;
        case 2: return along % 23 == 11 ? 0x80000000u | colour : colour;
        case 3: return along % 23 == 11 ? 0xFE000000u | colour : 0xFF000000u | colour;
        default: return sourceColour(x, y);
    }
}
Uint32 backgroundColour(int x, int y) {
    return 0xFF000000u | Uint32((x * 7 + y) % 256) << 16 | Uint32((x * 3 + y * 5) % 256) << 8 | Uint32(y * 11 % 256);
}

TEST(DirectBlend, ImagesBlendAsSdlBlitsThem) {
    const struct {
        SDL_Color mod;
        SDL_BlendMode mode;
    } cases[] = {
        {{255, 255, 255, 255}, SDL_BLENDMODE_BLEND},  // partial alpha
        {{255, 255, 255, 128}, SDL_BLENDMODE_BLEND},  // faded
        {{255, 255, 255, 3}, SDL_BLENDMODE_BLEND},
        {{40, 200, 90, 255}, SDL_BLENDMODE_BLEND},  // tinted (text)
        {{40, 200, 90, 170}, SDL_BLENDMODE_BLEND},
        {{255, 255, 255, 255}, SDL_BLENDMODE_NONE},  // opaque image: copied
        {{10, 20, 250, 255}, SDL_BLENDMODE_NONE},
    };
    const struct {
        Uint32 (*colour)(int, int);
        int w;
    } sources[] = {{sourceColour, 256}, {stretchesColour, 253}};
    const int h = 64;
    for (const auto& [colour, w] : sources)
        for (const auto& c : cases) {
            SurfacePtr source = makeSurface(w, h, colour);
            SCOPED_TRACE("width " + std::to_string(w) + " mod " + std::to_string(c.mod.r) + "," +
                         std::to_string(c.mod.g) + "," + std::to_string(c.mod.b) + "," + std::to_string(c.mod.a) +
                         " blend " + std::to_string(c.mode));
            SurfacePtr sdl = makeSurface(w, h, backgroundColour);
            SurfacePtr ours = makeSurface(w, h, backgroundColour);
            SDL_SetSurfaceBlendMode(source.get(), c.mode);
            SDL_SetSurfaceColorMod(source.get(), c.mod.r, c.mod.g, c.mod.b);
            SDL_SetSurfaceAlphaMod(source.get(), c.mod.a);
            ASSERT_EQ(SDL_BlitSurface(source.get(), nullptr, sdl.get(), nullptr), 0);
            blendImage(PixelRect{rowOf(ours.get(), 0), ours->pitch, w, h}, rowOf(source.get(), 0), source->pitch, c.mod,
                       c.mode == SDL_BLENDMODE_BLEND);
            const Difference d = compare(ours.get(), sdl.get());
            EXPECT_LE(d.most, 1) << describe(d);
        }
}

// Mirrored at its own size an image is blended straight from its pixels, read backwards;
// SDL draws it through its flipping copy.
TEST(DirectBlend, MirroredImagesBlendAsSdlCopiesThemFlipped) {
    const int h = 48;
    for (const int w : {256, 253})
        for (SDL_RendererFlip flip : {SDL_FLIP_HORIZONTAL, SDL_FLIP_VERTICAL,
                                      static_cast<SDL_RendererFlip>(SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL)}) {
            SurfacePtr source = makeSurface(w, h, w == 256 ? sourceColour : stretchesColour);
            for (SDL_Color mod :
                 {SDL_Color{255, 255, 255, 255}, SDL_Color{255, 255, 255, 140}, SDL_Color{40, 200, 90, 200}}) {
                for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_NONE}) {
                    // An opaque image drawn translucent is switched to blending first (as SDL does).
                    if (mode == SDL_BLENDMODE_NONE && mod.a < 255) continue;
                    SCOPED_TRACE("width " + std::to_string(w) + " flip " + std::to_string(flip) + " alpha " +
                                 std::to_string(mod.a) + " red " + std::to_string(mod.r) + " blend " +
                                 std::to_string(mode));
                    SurfacePtr sdl = makeSurface(w, h, backgroundColour);
                    SurfacePtr ours = makeSurface(w, h, backgroundColour);
                    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl.get());
                    ASSERT_TRUE(renderer);
                    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, source.get());
                    ASSERT_TRUE(texture);
                    SDL_SetTextureBlendMode(texture, mode);
                    SDL_SetTextureColorMod(texture, mod.r, mod.g, mod.b);
                    SDL_SetTextureAlphaMod(texture, mod.a);
                    ASSERT_EQ(SDL_RenderCopyEx(renderer, texture, nullptr, nullptr, 0, nullptr, flip), 0);
                    SDL_RenderPresent(renderer);
                    SDL_DestroyTexture(texture);
                    SDL_DestroyRenderer(renderer);
                    blendImage(PixelRect{rowOf(ours.get(), 0), ours->pitch, w, h}, rowOf(source.get(), 0),
                               source->pitch, mod, mode == SDL_BLENDMODE_BLEND, flip & SDL_FLIP_HORIZONTAL,
                               flip & SDL_FLIP_VERTICAL);
                    const Difference d = compare(ours.get(), sdl.get());
                    EXPECT_LE(d.most, 1) << describe(d);
                }
            }
        }
}

// A kept copy, scaled and mirrored from the source's own pixels, against the copy SDL's
// software renderer draws of the same rectangle into a cleared target.
TEST(DirectBlend, ScaledCopiesMatchSdlsScaledDrawing) {
    const int tw = 300, th = 210;
    // The alpha ramp wraps round from high to low, which gives the scaling sharp edges in opacity
    // as well as in colour. The mask on blue matters because x passes 255: at x = 299, y = 0 the
    // value 0x12B is cut to 0x2B.
    SurfacePtr image = makeSurface(tw, th, [](int x, int y) {
        return Uint32((x * 5 + y * 3) % 256) << 24 | Uint32(x * 13 % 256) << 16 | Uint32(y * 29 % 256) << 8 |
               Uint32((x ^ y) & 0xFF);
    });
    // `src` is the part of the image taken, `w` and `h` the size it is drawn at. The two
    // directions need not scale alike: 150 x 101 to 133 x 90 is about 0.887 across and 0.891 down.
    const struct {
        SDL_Rect src;
        int w, h;
        SDL_RendererFlip flip;
        SDL_ScaleMode scale;
    } cases[] = {
        {{0, 0, tw, th}, 120, 84, SDL_FLIP_NONE, SDL_ScaleModeLinear},  // 0.4, as the spine pictures
        {{0, 0, tw, th}, 120, 84, SDL_FLIP_HORIZONTAL, SDL_ScaleModeLinear},
        {{0, 0, tw, th}, 120, 84, SDL_FLIP_VERTICAL, SDL_ScaleModeLinear},
        {{0, 0, tw, th},
         120,
         84,
         static_cast<SDL_RendererFlip>(SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL),
         SDL_ScaleModeLinear},
        {{37, 11, 150, 101}, 133, 90, SDL_FLIP_HORIZONTAL, SDL_ScaleModeLinear},  // a part that shows, odd sizes
        {{10, 20, 100, 60}, 230, 140, SDL_FLIP_NONE, SDL_ScaleModeLinear},        // enlarged
        {{10, 20, 100, 60}, 230, 140, SDL_FLIP_VERTICAL, SDL_ScaleModeNearest},
        {{5, 7, 200, 150}, 200, 150, SDL_FLIP_HORIZONTAL, SDL_ScaleModeLinear},  // mirrored only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.src.x) + "," + std::to_string(c.src.y) + " " + std::to_string(c.src.w) + "x" +
                     std::to_string(c.src.h) + " to " + std::to_string(c.w) + "x" + std::to_string(c.h) + " flip " +
                     std::to_string(c.flip) + " scale " + std::to_string(c.scale));
        SurfacePtr sdl = makeSurface(c.w, c.h, [](int, int) { return 0u; });
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl.get());
        ASSERT_TRUE(renderer);
        SDL_Texture* texture = makeReadableTexture(renderer, image.get());
        ASSERT_TRUE(texture);
        ASSERT_TRUE(isReadableTexture(texture));
        SDL_SetTextureScaleMode(texture, c.scale);
        // Without blending the scaled pixels land in the cleared target with their own alpha.
        // Blending would weigh their colours by opacity, and the target would no longer hold a
        // plain scaled copy.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        ASSERT_EQ(SDL_RenderCopyEx(renderer, texture, &c.src, nullptr, 0, nullptr, c.flip), 0);
        SDL_RenderPresent(renderer);
        // Set back before the copy is made, so that the check below can tell that the copy takes
        // over the source's blend mode.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        {
            // The inner scope ends the store of copies before the source texture and the renderer
            // it was given are destroyed.
            ScaledCopies copies(renderer);
            SDL_Texture* copy = copies.retain(texture, c.src, c.w, c.h, c.flip);
            ASSERT_TRUE(copy);
            EXPECT_TRUE(isReadableTexture(copy));
            // Starts as the mode that is not expected, so a query that fails to write it cannot
            // pass the check.
            SDL_BlendMode blend = SDL_BLENDMODE_NONE;
            SDL_GetTextureBlendMode(copy, &blend);
            EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);  // the source's
            void* pixels = nullptr;
            int pitch = 0;
            ASSERT_EQ(SDL_LockTexture(copy, nullptr, &pixels, &pitch), 0);
            // Wraps the locked pixels without copying or owning them, so the comparison has to
            // finish before the texture is unlocked.
            SurfacePtr ours{SDL_CreateRGBSurfaceWithFormatFrom(pixels, c.w, c.h, 32, pitch, SDL_PIXELFORMAT_ARGB8888)};
            const Difference d = compare(ours.get(), sdl.get());
            EXPECT_LE(d.most, 1) << describe(d);
            SDL_UnlockTexture(copy);
        }
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
    }
}

TEST(DirectBlend, FillsBlendAsSdlFillsThem) {
    const int w = 64, h = 64;
    // The two ends are the special cases: at 0 the background must stay as it was, at 255 the fill
    // replaces it. Between them the colours mix: red 200 at alpha 128 over a red of 0 gives about
    // 100.
    for (int a : {0, 1, 77, 128, 178, 254, 255}) {
        for (SDL_Color colour : {SDL_Color{0, 0, 0, 0}, SDL_Color{255, 255, 255, 0}, SDL_Color{200, 30, 120, 0}}) {
            // The alpha of 0 written in the colour list is a placeholder for the loop's value.
            colour.a = static_cast<Uint8>(a);
            SCOPED_TRACE("alpha " + std::to_string(a) + " red " + std::to_string(colour.r));
            SurfacePtr sdl = makeSurface(w, h, backgroundColour);
            SurfacePtr ours = makeSurface(w, h, backgroundColour);
            SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl.get());
            ASSERT_TRUE(renderer);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
            SDL_RenderFillRect(renderer, nullptr);
            SDL_RenderPresent(renderer);
            SDL_DestroyRenderer(renderer);
            blendFill(PixelRect{rowOf(ours.get(), 0), ours->pitch, w, h}, colour);
            const Difference d = compare(ours.get(), sdl.get());
            EXPECT_LE(d.most, 1) << describe(d);
        }
    }
}

TEST(DirectBlend, ReadableTexturesAreStreamingOnTheSoftwareRendererOnly) {
    SurfacePtr target = makeSurface(8, 8, backgroundColour);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
    ASSERT_TRUE(renderer);
    EXPECT_TRUE(isSoftwareRenderer(renderer));
    EXPECT_EQ(readableTextureAccess(renderer), SDL_TEXTUREACCESS_STREAMING);
    SurfacePtr image = makeSurface(5, 3, sourceColour);
    SDL_Texture* texture = makeReadableTexture(renderer, image.get());
    ASSERT_TRUE(texture);
    EXPECT_TRUE(isReadableTexture(texture));
    // Locked, the texture shows the surface's pixels (what the renderer blends from).
    void* pixels = nullptr;
    // Rows are stepped by the pitch the lock reports, which need not be 5 pixels' worth of bytes.
    int pitch = 0;
    ASSERT_EQ(SDL_LockTexture(texture, nullptr, &pixels, &pitch), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch)[x],
                      sourceColour(x, y));
    SDL_UnlockTexture(texture);
    SDL_DestroyTexture(texture);
    // SDL gives a texture made this way static access, which cannot be locked, so it must not
    // count as readable.
    SDL_Texture* plain = SDL_CreateTextureFromSurface(renderer, image.get());
    EXPECT_FALSE(isReadableTexture(plain));
    SDL_DestroyTexture(plain);
    SDL_DestroyRenderer(renderer);
}

// Whole frames, drawn by the scene renderer onto the surface with and without its own blending.
class DirectBlendFrames : public ::testing::Test {
protected:
    test::ScratchDir assets;
    // Declared before the runtime, which is built from it; members are initialised in the order
    // they are declared. The scene renderer in frame() uses the same measurer, so both lay text
    // out alike.
    ShapedTextMeasurer measurer;
    Runtime rt{measurer};
    std::size_t copiesMade = 0;  // by the last frame() drawn

    void writeImage(const std::string& name, int w, int h, const std::function<Uint32(int, int)>& colour) {
        SurfacePtr s = makeSurface(w, h, colour);
        ASSERT_EQ(IMG_SavePNG(s.get(), (assets.path() / name).string().c_str()), 0);
    }
    SurfacePtr frame(int w, int h, bool direct) {
        const ContentMetrics metrics = computeContentMetrics(w, h);
        SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
        SDL_FillRect(surface.get(), nullptr, 0x8033AA66u);  // what a frame not cleared would show
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
        {
            SceneRenderer scene(renderer, metrics, measurer, nullptr, assets.path());
            if (direct) scene.blendOnto(surface.get());
            scene.draw(rt.stage());
            scene.draw(rt.stage());  // a second frame, from the textures and copies kept
            SDL_RenderPresent(renderer);
            copiesMade = scene.scaledCopies()->made();
        }
        SDL_DestroyRenderer(renderer);
        return surface;
    }
    // `copies`: how many kept copies the frame drawn directly at w x h makes, where given;
    // `most`: the largest difference of a channel allowed.
    void expectSameBothWays(const std::map<int, std::size_t>& copies = {}, int most = 1) {
        for (auto [w, h] : {std::pair{480, 320}, std::pair{960, 640}}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            SurfacePtr ours = frame(w, h, true);
            if (auto it = copies.find(w); it != copies.end()) {
                EXPECT_EQ(copiesMade, it->second);
            }
            SurfacePtr sdl = frame(w, h, false);
            const Difference d = compare(ours.get(), sdl.get());
            EXPECT_LE(d.most, most) << describe(d);
        }
    }
};

TEST_F(DirectBlendFrames, TranslucentFillsOverAnImage) {
    writeImage("back.png", 240, 160, backgroundColour);
    auto back = rt.newImage(nullptr, "back.png", 480, 320);
    back->x = 240;
    back->y = 160;
    auto dim = rt.newRect(nullptr, 0, 0, 480, 320);
    dim->fill = Color{0, 0, 0, 255};
    // Here the fill is opaque and the translucency comes from the object's alpha; the next
    // rectangle gets it from the fill's own alpha of 90.
    dim->alpha = 0.7;
    auto tinted = rt.newRect(nullptr, 30, 40, 200, 100);
    tinted->fill = Color{250, 120, 10, 90};
    // Off the pixel grid at both sizes: 100.3 becomes 200.6 and 150.6 becomes 301.2 at two pixels
    // a unit.
    auto offPixel = rt.newRect(nullptr, 100.3, 150.6, 80.5, 40.2);  // left to SDL
    offPixel->fill = Color{20, 250, 60, 128};
    auto turned = rt.newRect(nullptr, 300, 100, 60, 60);  // left to SDL
    turned->rotation = 30;
    turned->fill = Color{255, 255, 255, 100};
    expectSameBothWays();
}

TEST_F(DirectBlendFrames, ImagesWithPartialAlphaFadedAndMirrored) {
    writeImage("back.png", 480, 320, backgroundColour);
    writeImage("partial.png", 256, 64, sourceColour);
    // Needs no modulo, as 63 * 4 = 252 still fits a byte.
    writeImage("opaque.png", 64, 64, [](int x, int y) { return 0xFF000000u | Uint32(x * 4) << 16 | Uint32(y * 4); });
    auto back = rt.newImage(nullptr, "back.png", 480, 320);
    back->x = 240;
    back->y = 160;
    auto partial = rt.newImage(nullptr, "partial.png", 256, 64);
    partial->x = 140;
    partial->y = 50;
    auto faded = rt.newImage(nullptr, "partial.png", 256, 64);
    faded->x = 300;  // reaches past the right edge
    faded->y = 130;
    // Multiplies the opacity each pixel already has: a pixel at 200 is drawn at 200 * 0.45 = 90.
    faded->alpha = 0.45;
    auto fadedOpaque = rt.newImage(nullptr, "opaque.png", 64, 64);
    fadedOpaque->x = 60;
    fadedOpaque->y = 220;
    // Fading makes an opaque image need blending: its pixels go from 255 to 153.
    fadedOpaque->alpha = 0.6;
    // Halved at one pixel a unit. At two, 128 x 32 units cover 256 x 64 pixels, the image's own
    // size, so just the mirroring is left.
    auto mirrored = rt.newImage(nullptr, "partial.png", 128, 32);  // scaled and mirrored: a kept copy
    mirrored->x = 200;
    mirrored->y = 250;
    mirrored->xScale = -1;
    auto turned = rt.newImage(nullptr, "opaque.png", 64, 64);  // left to SDL
    turned->x = 400;
    turned->y = 260;
    turned->rotation = 20;
    turned->alpha = 0.8;
    expectSameBothWays();
}

// Mirrored at the size they are drawn (x, y, both; reaching past each edge, faded, under a
// translucent fill) at one pixel a unit: read straight from the image, with no kept copy; at
// two pixels a unit they are scaled, from copies.
TEST_F(DirectBlendFrames, MirroredImagesAtTheirOwnSize) {
    writeImage("back.png", 480, 320, backgroundColour);
    writeImage("partial.png", 160, 90, sourceColour);
    auto back = rt.newImage(nullptr, "back.png", 480, 320);  // the whole screen, mirrored
    back->x = 240;
    back->y = 160;
    back->xScale = -1;
    const struct {
        double x, y, xScale, yScale, alpha;
    } placed[] = {
        {100, 60, -1, 1, 1.0},  {250, 70, 1, -1, 1.0},  {400, 120, -1, -1, 1.0},  // the last past the right
        {30, 200, -1, 1, 0.55}, {200, 300, 1, -1, 1.0},                           // past the left, the bottom
        {330, 20, -1, -1, 0.7},                                                   // past the top
    };
    for (const auto& p : placed) {
        auto image = rt.newImage(nullptr, "partial.png", 160, 90);
        image->x = p.x;
        image->y = p.y;
        image->xScale = p.xScale;
        image->yScale = p.yScale;
        image->alpha = p.alpha;
    }
    auto dim = rt.newRect(nullptr, 240, 160, 200, 120);
    dim->fill = Color{10, 20, 30, 255};
    dim->alpha = 0.4;
    // The count is pinned at width 480 alone, where a kept copy would mean the direct path was
    // missed although the pixels might still agree.
    expectSameBothWays({{480, 0}});
}

TEST_F(DirectBlendFrames, TintedTextAndAMaskedGroup) {
    writeImage("back.png", 240, 160, backgroundColour);
    // A diagonal ramp of opacity on white, from 0 in one corner to 248 in the opposite one. For x
    // = 8, y = 24 it is (64 + 192) / 2 = 128, which makes 0x80FFFFFF.
    writeImage("mask.png", 32, 32, [](int x, int y) { return Uint32((x * 8 + y * 8) / 2 % 256) << 24 | 0xFFFFFFu; });
    auto back = rt.newImage(nullptr, "back.png", 480, 320);
    back->x = 240;
    back->y = 160;
    auto label = rt.newText(nullptr, "Lumbar L4", 20, 20, "Helvetica-Bold", 24);
    label->color = Color{30, 60, 200, 255};
    auto faint = rt.newText(nullptr, "Sciatic nerve", 20, 60, "Helvetica", 18);
    faint->color = Color{250, 250, 250, 255};
    // Together with the colour above, this has the text tinted and faded at once, where the first
    // label is just tinted.
    faint->alpha = 0.5;
    auto group = rt.newGroup(nullptr);
    // The mask belongs to the group, so it acts on the rectangle and the text created inside it
    // and not on the image and labels outside.
    group->mask = std::make_shared<GroupMask>(GroupMask{"mask.png", 300, 200, 120, 120});
    auto inside = rt.newRect(group.get(), 220, 120, 160, 160);
    // The fill is translucent itself, so its alpha of 200 combines with the mask's varying
    // opacity.
    inside->fill = Color{255, 0, 0, 200};
    auto insideText = rt.newText(group.get(), "masked", 250, 190, "Helvetica", 20);
    insideText->color = Color{0, 255, 0, 255};
    expectSameBothWays();
}

// Images and texts turned a quarter either way are drawn from copies of what SDL's triangles
// would draw, blended as those triangles blend: the same pixels exactly, whatever their
// placement between pixels, tint, fading and mirroring, also reaching past the output's edges
// (where SDL cuts corners towards zero) and over the top of one another. Each is copied once;
// the first and the last image, turned alike on whole pixels of their own, share a copy.
TEST_F(DirectBlendFrames, QuarterTurnsAsSdlDrawsThemExactly) {
    writeImage("back.png", 480, 320, backgroundColour);
    writeImage("partial.png", 96, 40, sourceColour);
    auto back = rt.newImage(nullptr, "back.png", 480, 320);
    back->x = 240;
    back->y = 160;
    const struct {
        double x, y, rotation, xScale, alpha;
    } images[] = {
        {60.3, 80.6, 90, 1, 1.0},     {150.5, 90.25, -90, 1, 0.6},
        {230.7, 60.1, 90, -1, 1.0},   {-6.4, 200.2, -90, 1, 1.0},  // past the left edge
        {300.2, -10.7, 90, 1, 0.8},                                // past the top
        {470.6, 300.3, -90, -1, 1.0},                              // past the right and the bottom
        {160.4, 100.9, 90, 1, 0.9},                                // over another
    };
    for (const auto& p : images) {
        auto image = rt.newImage(nullptr, "partial.png", 96, 40);
        image->x = p.x;
        image->y = p.y;
        image->rotation = p.rotation;
        image->xScale = p.xScale;
        image->alpha = p.alpha;
    }
    const struct {
        const char* text;
        double x, y, rotation, size;
        Color color;
        double alpha;
    } texts[] = {
        {"CERVICAL SPINE", 330.4, 300.7, -90, 20, Color{74, 9, 115, 255}, 1.0},
        {"C1", 360.2, 200.5, -90, 24, Color{255, 255, 255, 255}, 1.0},
        {"Thoracic", 400.6, 40.3, 90, 18, Color{250, 250, 250, 255}, 0.5},
        {"Lumbar", -3.3, 250.8, -90, 16, Color{20, 200, 90, 255}, 1.0},  // past the left edge
    };
    for (const auto& t : texts) {
        auto label = rt.newText(nullptr, t.text, t.x, t.y, "Helvetica-Bold", t.size);
        label->setAnchor(0, 0);
        label->rotation = t.rotation;
        label->color = t.color;
        label->alpha = t.alpha;
    }
    expectSameBothWays({{480, std::size(images) - 1 + std::size(texts)}}, 0);
}

// Drawn straight onto the output, a frame is cleared only when its first drawing does not copy
// an opaque picture over every pixel: the picture that does (also mirrored) shows alone, and
// one that leaves a strip, is faded or translucent, or no drawing at all, shows the clear.
TEST_F(DirectBlendFrames, APictureCopiedOverTheWholeScreenTakesThePlaceOfTheClear) {
    writeImage("back.png", 240, 160, backgroundColour);
    writeImage("partial.png", 240, 160, sourceColour);
    const struct {
        const char* what;
        const char* image;
        double height, xScale, alpha;
    } cases[] = {
        {"the whole screen", "back.png", 320, 1, 1.0}, {"mirrored", "back.png", 320, -1, 1.0},
        {"but a strip", "back.png", 316, 1, 1.0},      {"faded", "back.png", 320, 1, 0.9},
        {"translucent", "partial.png", 320, 1, 1.0},   {"nothing", nullptr, 0, 1, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = rt.newGroup(nullptr);
        if (c.image) {
            auto picture = rt.newImage(group.get(), c.image, 480, c.height);
            picture->x = 240;
            picture->y = c.height / 2;
            picture->xScale = c.xScale;
            picture->alpha = c.alpha;
            auto label = rt.newText(group.get(), "Lumbar L4", 20, 20, "Helvetica-Bold", 24);
            label->color = Color{30, 60, 200, 255};
        }
        expectSameBothWays();
        group->removeSelf();
    }
}

}  // namespace
}  // namespace vl
