// How the software renderer draws upright images: only the region that shows, scaled and
// mirrored parts from kept copies, opaque images copied rather than blended. These look at
// the pixels where a slip would show (a copy cut or placed wrong at the screen's edge, an
// opaque image that stops fading) and at the copies a still picture makes.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/core/runtime.h"
#include "platform/sdl/renderer/scene_renderer.h"
#include "platform/services/shaped_text_measurer.h"
#include "support/scratch_dir.h"

namespace vl {
namespace {

class SoftwareImageDrawing : public ::testing::Test {
protected:
    static constexpr int kW = 480, kH = 320;  // one pixel per content unit
    test::ScratchDir assets;
    ShapedTextMeasurer measurer;
    Runtime rt{measurer};
    ContentMetrics metrics = computeContentMetrics(kW, kH);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<SceneRenderer> scene =
        std::make_unique<SceneRenderer>(renderer, metrics, measurer, nullptr, assets.path());

    ~SoftwareImageDrawing() override {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void writeImage(const std::string& name, int w, int h, const std::function<Uint32(int, int)>& colour) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = colour(x, y);
        ASSERT_EQ(IMG_SavePNG(s, (assets.path() / name).string().c_str()), 0);
        SDL_FreeSurface(s);
    }
    void draw() {
        scene->draw(rt.stage());
        SDL_RenderPresent(renderer);
    }
    Uint32 at(int x, int y) const {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x] &
               0xFFFFFFu;
    }
    static int red(Uint32 p) { return static_cast<int>(p >> 16 & 0xFF); }
    static int blue(Uint32 p) { return static_cast<int>(p & 0xFF); }
};

// A 40 x 20 image, red left half, blue right half, centred on the left screen edge and
// scaled 4 times, so that it reaches 80 units past that edge: on screen only its right half
// shows (blue, 0..80), or, mirrored, its left half (red). Its top and bottom edges fall at
// 160 -/+ 40 in both cases, also when the region that shows is cut to whole texels.
TEST_F(SoftwareImageDrawing, AnImageReachingPastTheEdgeShowsTheRightPartInTheRightPlace) {
    writeImage("halves.png", 40, 20, [](int x, int) { return x < 20 ? 0xffff0000u : 0xff0000ffu; });
    const struct {
        double xScale;
        Uint32 shows;
    } cases[] = {{4, 0x0000ff}, {-4, 0xff0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("xScale " + std::to_string(c.xScale));
        auto image = rt.newImage(nullptr, "halves.png", 40, 20);
        image->x = 0;
        image->y = 160;
        image->xScale = c.xScale;
        image->yScale = 4;
        draw();
        for (int x : {0, 40, 78}) EXPECT_EQ(at(x, 160), c.shows) << "x " << x;
        EXPECT_EQ(at(82, 160), 0u);  // past its right end: the black clear
        EXPECT_EQ(at(40, 121), c.shows);
        EXPECT_EQ(at(40, 118), 0u);
        EXPECT_EQ(at(40, 198), c.shows);
        EXPECT_EQ(at(40, 201), 0u);
        image->removeSelf();
    }
}

// A fully opaque image is copied while it is drawn at full opacity, but faded it must still
// blend: half-faded blue over white is half blue, whether it is drawn 1:1, scaled or mirrored.
TEST_F(SoftwareImageDrawing, AnOpaqueImageFadesLikeAnyOther) {
    writeImage("blue.png", 20, 20, [](int, int) { return 0xff0000ffu; });
    auto white = rt.newRect(nullptr, 0, 0, kW, kH);
    white->fill = {255, 255, 255, 255};
    const struct {
        double xScale, alpha;
        int redThere;  // white's red channel left after blending blue over it
    } cases[] = {{1, 1, 0}, {1, 0.5, 128}, {2.5, 0.5, 128}, {-1.5, 0.5, 128}, {1, 0.25, 191}, {1, 0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE("xScale " + std::to_string(c.xScale) + " alpha " + std::to_string(c.alpha));
        auto image = rt.newImage(nullptr, "blue.png", 20, 20);
        image->x = 240;
        image->y = 160;
        image->xScale = c.xScale;
        image->alpha = c.alpha;
        draw();
        EXPECT_NEAR(red(at(240, 160)), c.redThere, 2);
        EXPECT_EQ(blue(at(240, 160)), 255);
        image->removeSelf();
    }
}

// A picture that stands still is scaled once: later frames draw the kept copies and make
// none; a change of size makes one for the new size, and the old one goes.
TEST_F(SoftwareImageDrawing, AStillPictureMakesNoCopiesAfterItsFirstFrame) {
    writeImage("wide.png", 61, 42, [](int x, int) { return x < 30 ? 0xff204060u : 0x80ff0000u; });
    auto a = rt.newImage(nullptr, "wide.png", 61, 42);
    a->x = 100, a->y = 100, a->xScale = -1.5;
    auto b = rt.newImage(nullptr, "wide.png", 61, 42);
    b->x = 300, b->y = 200, b->xScale = 0.7, b->yScale = 0.7;
    const ScaledCopies* copies = scene->scaledCopies();
    ASSERT_TRUE(copies);
    draw();
    const std::size_t made = copies->made();
    EXPECT_EQ(made, 2u);
    draw();
    draw();
    EXPECT_EQ(copies->made(), made);
    b->xScale = 0.9;
    draw();
    EXPECT_EQ(copies->made(), made + 1);
    EXPECT_EQ(copies->size(), 2u);
}

// Drawn straight onto its surface frame after frame as the window draws, a scaled picture that
// keeps its size while it moves (the zoomed spine under a finger) is drawn from one copy of all
// of it: no copy is made while it moves, and each frame shows it where it is, cut at the
// screen's edge. Its size changing makes copies again until it rests at one size.
TEST_F(SoftwareImageDrawing, AMovingScaledPictureMakesNoCopiesWhileItKeepsItsSize) {
    scene->blendOnto(surface);
    writeImage("halves.png", 40, 20, [](int x, int) { return x < 20 ? 0xffff0000u : 0xff0000ffu; });
    auto image = rt.newImage(nullptr, "halves.png", 40, 20);
    image->y = 160;
    image->xScale = 3;  // 120 x 60: x - 60 to x + 60, red then blue
    image->yScale = 3;
    const ScaledCopies* copies = scene->scaledCopies();
    ASSERT_TRUE(copies);
    image->x = 10;  // reaching past the left edge
    draw();
    image->x = 17;
    draw();
    const std::size_t made = copies->made();
    for (int x = 24; x <= 500; x += 7) {  // and on past the right edge
        SCOPED_TRACE("x " + std::to_string(x));
        image->x = x;
        draw();
        EXPECT_EQ(copies->made(), made);
        for (const auto& [px, colour] : {std::pair{x - 55, 0xff0000u},
                                         {x - 5, 0xff0000u},
                                         {x + 5, 0x0000ffu},
                                         {x + 55, 0x0000ffu},
                                         {x - 63, 0u},
                                         {x + 63, 0u}}) {
            if (px >= 0 && px < kW) {
                EXPECT_EQ(at(px, 160), colour) << "at " << px;
            }
        }
        if (x + 5 < kW) {
            EXPECT_EQ(at(x + 5, 127), 0u);  // above it: its top edge lies at 130
            EXPECT_EQ(at(x + 5, 133), 0x0000ffu);
        }
    }
    image->xScale = image->yScale = 2.5;
    draw();
    image->xScale = image->yScale = 2;
    draw();
    EXPECT_GT(copies->made(), made + 1) << "a size that changes is copied again each frame";
    const std::size_t atRest = copies->made();
    image->x = 240;
    draw();
    draw();
    EXPECT_EQ(copies->made(), atRest + 1) << "one whole copy once the size holds";
}

}  // namespace
}  // namespace vl
