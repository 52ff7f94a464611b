// The glows as drawn: a fixture lights all 26 at once (the app only ever lights one) and the
// headless screenshot shows each region's colour at its glows' centres, where the unlit chart
// shows the bone.

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/screenshot.h"
#include "tests/spine/spine_chart_fixture.h"

namespace vl::test {
namespace {

struct Rgb8 {
    double r = 0, g = 0, b = 0;
};

// The mean colour of the 5 x 5 pixels around (x, y) of a 32-bit surface.
Rgb8 meanAround(SDL_Surface* surface, int x, int y) {
    Rgb8 sum;
    int n = 0;
    for (int yy = y - 2; yy <= y + 2; ++yy)
        for (int xx = x - 2; xx <= x + 2; ++xx) {
            const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + yy * surface->pitch;
            Uint32 pixel;
            std::memcpy(&pixel, row + xx * surface->format->BytesPerPixel, sizeof pixel);
            Uint8 r, g, b;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            sum.r += r;
            sum.g += g;
            sum.b += b;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

double distance(Rgb8 a, vl::Rgb c) { return std::hypot(a.r - c.r, a.g - c.g, a.b - c.b); }

class GlowScreenshot : public SpineChart {
protected:
    SDL_Surface* shot(const std::string& name) {
        const auto file = docs.path() / name;
        const std::string error = writeScreenshot(*run, file);
        EXPECT_EQ(error, "");
        SDL_Surface* loaded = IMG_Load(file.c_str());
        EXPECT_NE(loaded, nullptr) << IMG_GetError();
        if (!loaded) return nullptr;
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        return rgb;
    }
};

TEST_F(GlowScreenshot, EveryLitGlowShowsItsRegionColourAtItsCentre) {
    open();
    wait(1000);  // the start-up selection settled, the indicator gone
    for (auto& g : s->glows) g->alpha = 0;
    SDL_Surface* unlit = shot("unlit.png");
    for (auto& g : s->glows) g->alpha = 0.8;
    SDL_Surface* lit = shot("lit.png");
    ASSERT_TRUE(unlit && lit);
    const double scale = s->ctx.metrics.scale;
    ASSERT_EQ(lit->w, 960);

    // Spine order and the region colours, from the tables.
    const Rgb cervical{74, 9, 115}, thoracic{56, 138, 168}, lumbar{243, 199, 25}, sacral{223, 98, 23};
    const struct {
        const char* id;
        std::size_t index;
        Rgb colour;
    } cases[] = {{"C1", 0, cervical},  {"C4", 3, cervical},    {"T2", 8, thoracic},
                 {"T6", 12, thoracic}, {"T11", 17, thoracic},  {"L3", 21, lumbar},
                 {"L5", 23, lumbar},   {"Sacrum", 24, sacral}, {"Coccyx", 25, sacral}};
    for (const auto& [id, index, c] : cases) {
        SCOPED_TRACE(id);
        const auto& glow = *s->glows[index];
        EXPECT_EQ(glow.asset(), std::string("SpineGlow/") + id + "_glow.png");
        const Point centre = glow.contentTransform().apply({0, 0});
        const int px = static_cast<int>(std::lround(centre.x * scale));
        const int py = static_cast<int>(std::lround(centre.y * scale));
        ASSERT_GT(px, 2);
        ASSERT_LT(px, lit->w - 3);
        ASSERT_LT(py, lit->h - 3);
        const Rgb8 on = meanAround(lit, px, py), off = meanAround(unlit, px, py);
        // Lit, the centre comes near the region's colour, much nearer than the bone beneath.
        EXPECT_LT(distance(on, c), 0.6 * distance(off, c))
            << "lit " << on.r << "," << on.g << "," << on.b << " unlit " << off.r << "," << off.g << "," << off.b;
        // And its hue is the region's: the channels rank as the region colour's do.
        auto rank = [](double r, double g, double b) { return (r > g) * 4 + (g > b) * 2 + (r > b); };
        EXPECT_EQ(rank(on.r, on.g, on.b), rank(c.r, c.g, c.b)) << "lit " << on.r << "," << on.g << "," << on.b;
    }
    SDL_FreeSurface(unlit);
    SDL_FreeSurface(lit);
}

}  // namespace
}  // namespace vl::test
