// The renderer's pixels, drawn headless with SDL's software renderer. Each fixture builds a
// small tree, renders it and looks at a few pixels that only come out right when the rule
// holds (a transform composed the wrong way round, or alpha not multiplied down, puts them
// elsewhere or gives another colour).

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/runtime.h"
#include "platform/sdl/renderer/scene_renderer.h"
#include "platform/sdl/renderer/software_shot.h"
#include "platform/services/shaped_text_measurer.h"
#include "support/scratch_dir.h"

namespace vl {
namespace {

constexpr Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

struct Rgb {
    int r, g, b;
};

class SceneRendererTest : public ::testing::Test {
protected:
    test::ScratchDir assets;
    ShapedTextMeasurer measurer;
    Runtime rt{measurer};
    std::vector<std::string> reports;
    SurfacePtr shot;

    // Writes a PNG of w x h whose pixel (x, y) is colour(x, y) (ARGB).
    void writeImage(const std::string& name, int w, int h, const std::function<Uint32(int, int)>& colour) {
        SurfacePtr s{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = colour(x, y);
        ASSERT_EQ(IMG_SavePNG(s.get(), (assets.path() / name).string().c_str()), 0);
    }
    void render(int w, int h, DeviceLayerState device = {}) {
        const ContentMetrics metrics = computeContentMetrics(w, h);
        std::string error;
        shot = renderSoftwareFrame({rt.stage(), metrics, measurer, device, w, h,
                                    [this](const std::string& l) { reports.push_back(l); }, assets.path()},
                                   &error);
        ASSERT_TRUE(shot) << error;
    }
    Rgb at(int x, int y) const {
        const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot->pixels) + y * shot->pitch)[x];
        return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }
    std::shared_ptr<RectObject> backdrop(Color c) {
        auto r = rt.newRect(nullptr, -200, -200, 900, 800);
        r->fill = c;
        return r;
    }
};

#define EXPECT_RGB(px, R, G, B, tol)                                \
    do {                                                            \
        const Rgb p_ = (px);                                        \
        EXPECT_NEAR(p_.r, R, tol) << "g " << p_.g << " b " << p_.b; \
        EXPECT_NEAR(p_.g, G, tol) << "r " << p_.r << " b " << p_.b; \
        EXPECT_NEAR(p_.b, B, tol) << "r " << p_.r << " g " << p_.g; \
    } while (0)

// A 40 x 20 image, red on its left half and blue on its right, centred on (100, 100); a
// negative xScale mirrors it about its centre, a negative yScale leaves left and right alone.
TEST_F(SceneRendererTest, MirroredImageSwapsItsHalves) {
    writeImage("halves.png", 40, 20, [](int x, int) { return x < 20 ? 0xffff0000u : 0xff0000ffu; });
    struct Case {
        double xScale, yScale;
        Rgb left, right;
    } cases[] = {{1, 1, {255, 0, 0}, {0, 0, 255}},
                 {-1, 1, {0, 0, 255}, {255, 0, 0}},
                 {1, -1, {255, 0, 0}, {0, 0, 255}},
                 {-2, 1, {0, 0, 255}, {255, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("xScale " + std::to_string(c.xScale) + " yScale " + std::to_string(c.yScale));
        auto image = rt.newImage(nullptr, "halves.png", 40, 20);
        image->x = 100;
        image->y = 100;
        image->xScale = c.xScale;
        image->yScale = c.yScale;
        render(480, 320);
        EXPECT_RGB(at(90, 100), c.left.r, c.left.g, c.left.b, 8);
        EXPECT_RGB(at(110, 100), c.right.r, c.right.g, c.right.b, 8);
        EXPECT_RGB(at(100, 85), 0, 0, 0, 0);  // above the image: untouched
        image->removeSelf();
    }
    // The same for a background reaching beyond the screen on every side, drawn texel for
    // texel (a 1220 x 840 file shown at 610 x 420 on a 960 x 640 screen) or stretched.
    writeImage("wide.png", 1220, 840, [](int x, int) { return x < 610 ? 0xffff0000u : 0xff0000ffu; });
    for (const int screen : {1, 2})
        for (const double xScale : {1.0, -1.0}) {
            SCOPED_TRACE("wide, screen x" + std::to_string(screen) + ", xScale " + std::to_string(xScale));
            auto image = rt.newImage(nullptr, "wide.png", 610, 420);
            image->x = 240;
            image->y = 160;
            image->xScale = xScale;
            render(480 * screen, 320 * screen);
            const Rgb left = xScale > 0 ? Rgb{255, 0, 0} : Rgb{0, 0, 255},
                      right = xScale > 0 ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
            EXPECT_RGB(at(20 * screen, 160 * screen), left.r, left.g, left.b, 8);
            EXPECT_RGB(at(460 * screen, 160 * screen), right.r, right.g, right.b, 8);
            image->yScale = -1;
            render(480 * screen, 320 * screen);
            EXPECT_RGB(at(20 * screen, 10 * screen), left.r, left.g, left.b, 8);
            EXPECT_RGB(at(460 * screen, 310 * screen), right.r, right.g, right.b, 8);
            image->removeSelf();
        }
}

// A 100 x 10 bar with its top-left at (200, 100), turned 90 degrees clockwise about that
// corner, hangs down to the left of it: x 190..200, y 100..200.
TEST_F(SceneRendererTest, RotatedRectangleTurnsAboutItsTopLeftCorner) {
    auto bar = rt.newRect(nullptr, 200, 100, 100, 10);
    bar->fill = kGreen;
    bar->rotation = 90;
    render(480, 320);
    EXPECT_RGB(at(195, 150), 0, 255, 0, 0);
    EXPECT_RGB(at(195, 195), 0, 255, 0, 0);
    EXPECT_RGB(at(250, 105), 0, 0, 0, 0);  // where it lay unturned
    EXPECT_RGB(at(205, 150), 0, 0, 0, 0);

    bar->rotation = 45;  // the far end lands at (200 + 70.7, 100 + 70.7)
    render(480, 320);
    EXPECT_RGB(at(262, 166), 0, 255, 0, 0);
    EXPECT_RGB(at(250, 105), 0, 0, 0, 0);
    bar->removeSelf();

    // An image turned a quarter clockwise about its centre: its left (red) half goes on top,
    // also when it reaches past the screen's edge; mirrored as well, the red half goes below.
    writeImage("halves.png", 40, 20, [](int x, int) { return x < 20 ? 0xffff0000u : 0xff0000ffu; });
    struct Case {
        double x, xScale;
    } cases[] = {{100, 1}, {10, 1}, {100, -1}, {10, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " xScale " + std::to_string(c.xScale));
        auto image = rt.newImage(nullptr, "halves.png", 40, 20);
        image->x = c.x;
        image->y = 100;
        image->xScale = c.xScale;
        image->rotation = 90;
        render(480, 320);
        const int x = static_cast<int>(c.x) + 3;
        EXPECT_RGB(at(x, 90), c.xScale > 0 ? 255 : 0, 0, c.xScale > 0 ? 0 : 255, 8);
        EXPECT_RGB(at(x, 110), c.xScale > 0 ? 0 : 255, 0, c.xScale > 0 ? 255 : 0, 8);
        EXPECT_RGB(at(x + 14, 100), 0, 0, 0, 0);  // 10 wide once turned
        image->removeSelf();
    }
}

// Group at (100, 100) scaled 2 x 3 holding a 10 x 10 rect at (10, 10): the rect covers
// x 120..140, y 130..160 in content units, twice that in pixels on a 960 x 640 screen.
TEST_F(SceneRendererTest, ChildOfAScaledGroupIsPlacedThroughTheGroup) {
    auto group = rt.newGroup(nullptr);
    group->x = 100;
    group->y = 100;
    group->xScale = 2;
    group->yScale = 3;
    auto rect = rt.newRect(group.get(), 10, 10, 10, 10);
    rect->fill = kBlue;
    for (int s : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        render(480 * s, 320 * s);
        EXPECT_RGB(at(121 * s, 131 * s), 0, 0, 255, 0);
        EXPECT_RGB(at(139 * s, 159 * s), 0, 0, 255, 0);
        EXPECT_RGB(at(119 * s, 145 * s), 0, 0, 0, 0);
        EXPECT_RGB(at(130 * s, 161 * s), 0, 0, 0, 0);
        EXPECT_RGB(at(115 * s, 115 * s), 0, 0, 0, 0);  // where the rect would be unscaled
    }
    // A mirrored, turned parent: the child follows the whole chain.
    group->xScale = -2;
    group->yScale = 2;
    group->rotation = 90;  // mirror to x -40..-20, y 20..40; the turn takes (x, y) to (-y, x)
    render(480, 320);      // and the group's place adds 100: x 60..80, y 60..80
    EXPECT_RGB(at(70, 70), 0, 0, 255, 0);
    EXPECT_RGB(at(70, 90), 0, 0, 0, 0);
    EXPECT_RGB(at(130, 130), 0, 0, 0, 0);
}

// Opacity multiplies down the tree: white at 0.5 in a group at 0.5 over black is a quarter
// grey; a group at opacity 0 hides its children whatever their own opacity.
TEST_F(SceneRendererTest, AlphaMultipliesThroughGroups) {
    auto outer = rt.newGroup(nullptr);
    auto inner = rt.newGroup(outer.get());
    auto rect = rt.newRect(inner.get(), 100, 100, 50, 50);
    rect->fill = kWhite;
    struct Case {
        double outer, inner, rect;
        int grey;
    } cases[] = {{1, 1, 1, 255}, {0.5, 1, 0.5, 64}, {0.5, 0.5, 1, 64}, {0.25, 1, 1, 64}, {0, 1, 1, 0}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outer) + " " + std::to_string(c.inner) + " " + std::to_string(c.rect));
        outer->alpha = c.outer;
        inner->alpha = c.inner;
        rect->alpha = c.rect;
        render(480, 320);
        EXPECT_RGB(at(125, 125), c.grey, c.grey, c.grey, 2);
    }
    outer->alpha = inner->alpha = rect->alpha = 1;
    inner->isVisible = false;
    render(480, 320);
    EXPECT_RGB(at(125, 125), 0, 0, 0, 0);
}

// A red rect over a green backdrop, in a group masked by a 40 x 40 image centred on
// (240, 160) whose left half is opaque, its right half transparent and its bottom-left
// quarter half opaque: red shows only where the mask is opaque, half red where it is half.
TEST_F(SceneRendererTest, MaskedGroupShowsOnlyWhereTheMaskIsOpaque) {
    writeImage("mask.png", 40, 40, [](int x, int y) {
        if (x >= 20) return 0x00000000u;
        return y < 20 ? 0xff000000u : 0x80000000u;  // the mask's colour does not matter
    });
    backdrop(kGreen);
    auto group = rt.newGroup(nullptr);
    auto rect = rt.newRect(group.get(), 0, 0, 480, 320);
    rect->fill = kRed;
    group->mask = std::make_shared<GroupMask>(GroupMask{"mask.png", 240, 160, 40, 40});
    render(480, 320);
    EXPECT_RGB(at(225, 145), 255, 0, 0, 2);    // opaque part
    EXPECT_RGB(at(250, 145), 0, 255, 0, 2);    // transparent part
    EXPECT_RGB(at(225, 175), 128, 127, 0, 3);  // half opaque
    EXPECT_RGB(at(100, 100), 0, 255, 0, 0);    // outside the mask
    EXPECT_RGB(at(240, 190), 0, 255, 0, 0);

    // The mask moves with the group: shifted 100 to the left, scaled by 2.
    group->x = -100;
    group->xScale = 2;  // mask centre at 2 * 240 - 100 = 380, 80 wide: opaque x 340..380
    render(480, 320);
    EXPECT_RGB(at(350, 145), 255, 0, 0, 2);
    EXPECT_RGB(at(390, 145), 0, 255, 0, 2);
    EXPECT_RGB(at(225, 145), 0, 255, 0, 0);

    // Without its mask file nothing of the group shows.
    group->mask->asset = "no-such-mask.png";
    render(480, 320);
    EXPECT_RGB(at(350, 145), 0, 255, 0, 0);
}

// Masks nest: the inner group's content shows only where both masks are opaque.
TEST_F(SceneRendererTest, NestedMasksIntersect) {
    writeImage("solid.png", 8, 8, [](int, int) { return 0xffffffffu; });
    backdrop(kBlue);
    auto outer = rt.newGroup(nullptr);
    outer->mask = std::make_shared<GroupMask>(GroupMask{"solid.png", 100, 100, 100, 100});  // 50..150
    auto inner = rt.newGroup(outer.get());
    inner->mask = std::make_shared<GroupMask>(GroupMask{"solid.png", 150, 100, 100, 100});  // 100..200
    auto rect = rt.newRect(inner.get(), 0, 0, 480, 320);
    rect->fill = kRed;
    render(480, 320);
    EXPECT_RGB(at(125, 100), 255, 0, 0, 2);
    EXPECT_RGB(at(75, 100), 0, 0, 255, 2);
    EXPECT_RGB(at(175, 100), 0, 0, 255, 2);
}

// The visible screen beyond the content area is drawn like the rest: a 610 x 420 background
// centred on the content centre fills it, and the content area's own edge lands where the
// edges say (852 x 480: s 1.5, edgeLeft -44; 640 x 480: s 4/3, edgeTop -20).
TEST_F(SceneRendererTest, LetterboxEdgesAreDrawn) {
    writeImage("bg.png", 61, 42, [](int, int) { return 0xff204060u; });
    auto bg = rt.newImage(nullptr, "bg.png", 610, 420);
    bg->x = 240;
    bg->y = 160;
    auto content = rt.newRect(nullptr, 0, 0, 480, 320);
    content->fill = Color{250, 250, 250, 128};  // see-through, so the background shows beneath
    const Rgb bgOnly{0x20, 0x40, 0x60};

    render(852, 480);
    EXPECT_EQ(shot->w, 852);
    EXPECT_RGB(at(2, 240), bgOnly.r, bgOnly.g, bgOnly.b, 1);    // left of the content area
    EXPECT_RGB(at(64, 240), bgOnly.r, bgOnly.g, bgOnly.b, 1);   // content x = -0.7
    EXPECT_RGB(at(68, 240), 141, 157, 173, 2);                  // content x = 1.3
    EXPECT_RGB(at(784, 240), 141, 157, 173, 2);                 // content x = 478.7
    EXPECT_RGB(at(788, 240), bgOnly.r, bgOnly.g, bgOnly.b, 1);  // right of it
    EXPECT_RGB(at(849, 2), bgOnly.r, bgOnly.g, bgOnly.b, 1);

    render(640, 480);
    EXPECT_EQ(shot->h, 480);
    EXPECT_RGB(at(320, 2), bgOnly.r, bgOnly.g, bgOnly.b, 1);    // above the content area
    EXPECT_RGB(at(320, 25), bgOnly.r, bgOnly.g, bgOnly.b, 1);   // content y = -1.25
    EXPECT_RGB(at(320, 29), 141, 157, 173, 2);                  // content y = 1.75
    EXPECT_RGB(at(320, 451), 141, 157, 173, 2);                 // content y = 318.25
    EXPECT_RGB(at(320, 456), bgOnly.r, bgOnly.g, bgOnly.b, 1);  // below it
    EXPECT_RGB(at(2, 240), 141, 157, 173, 2);                   // full width: no side bars
}

// The variant follows the scale: "-@2" from 1.8 on, "-@4" from 3 on, when shipped.
TEST_F(SceneRendererTest, ImageVariantFollowsTheScale) {
    writeImage("dot.png", 4, 4, [](int, int) { return 0xffff0000u; });
    writeImage("dot-@2.png", 8, 8, [](int, int) { return 0xff00ff00u; });
    writeImage("dot-@4.png", 16, 16, [](int, int) { return 0xff0000ffu; });
    auto image = rt.newImage(nullptr, "dot.png", 20, 20);
    image->x = 240;
    image->y = 160;
    struct Case {
        int w, h;
        Rgb expect;
    } cases[] = {{480, 320, {255, 0, 0}},  {852, 480, {255, 0, 0}},  {960, 640, {0, 255, 0}},
                 {1136, 640, {0, 255, 0}}, {1440, 960, {0, 0, 255}}, {2048, 1536, {0, 0, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        render(c.w, c.h);
        EXPECT_RGB(at(c.w / 2, c.h / 2), c.expect.r, c.expect.g, c.expect.b, 0);
    }
}

// An image is decoded once while it stays on the stage (shown, hidden or see-through) and
// its texture goes when nothing on the stage names it any more.
TEST_F(SceneRendererTest, ImageTexturesLiveWhileTheStageShowsThem) {
    writeImage("a.png", 4, 4, [](int, int) { return 0xffffffffu; });
    const ContentMetrics metrics = computeContentMetrics(480, 320);
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_ARGB8888)};
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface.get());
    ASSERT_TRUE(sw);
    {
        SceneRenderer scene(sw, metrics, measurer, nullptr, assets.path());
        auto one = rt.newImage(nullptr, "a.png", 10, 10);
        auto two = rt.newImage(nullptr, "a.png", 30, 30);
        scene.draw(rt.stage());
        scene.draw(rt.stage());
        two->alpha = 0;
        one->isVisible = false;
        scene.draw(rt.stage());
        EXPECT_EQ(scene.images()->decodes(), 1u);
        EXPECT_EQ(scene.images()->loadedTextures(), 1u);
        one->removeSelf();
        scene.draw(rt.stage());
        EXPECT_EQ(scene.images()->loadedTextures(), 1u);  // `two` still names it
        two->removeSelf();
        scene.draw(rt.stage());
        EXPECT_EQ(scene.images()->loadedTextures(), 0u);
        two->alpha = 1;
        rt.stage().insert(two);  // back on the stage and shown: read again
        scene.draw(rt.stage());
        EXPECT_EQ(scene.images()->loadedTextures(), 1u);
        EXPECT_EQ(scene.images()->decodes(), 2u);
    }
    SDL_DestroyRenderer(sw);
}

// A missing file draws nothing, the rest of the frame is drawn, and it is reported once.
TEST_F(SceneRendererTest, MissingImageDrawsNothingAndIsReportedOnce) {
    auto rect = rt.newRect(nullptr, 10, 10, 20, 20);
    rect->fill = kGreen;
    auto image = rt.newImage(nullptr, "Nowhere.png", 100, 100);
    image->x = 20;
    image->y = 20;
    const ContentMetrics metrics = computeContentMetrics(480, 320);
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_ARGB8888)};
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface.get());
    {
        SceneRenderer scene(
            sw, metrics, measurer, [this](const std::string& l) { reports.push_back(l); }, assets.path());
        for (int i = 0; i < 3; ++i) scene.draw(rt.stage());
        SDL_RenderPresent(sw);
    }
    SDL_DestroyRenderer(sw);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Nowhere.png"), std::string::npos);
    shot = std::move(surface);
    EXPECT_RGB(at(20, 20), 0, 255, 0, 0);
}

// The ink box of a text, in pixels; empty when nothing was drawn.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int pixels = 0;
    double cx() const { return (left + right + 1) / 2.0; }
    double cy() const { return (top + bottom + 1) / 2.0; }
};

InkBox inkOf(SDL_Surface* s) {
    InkBox box;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
            if ((p & 0xff) < 128) continue;  // white text on black: count the bright pixels
            ++box.pixels;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// Text is rasterised at its pixel size: twice the scale gives twice the ink box with solid
// strokes (about four times the bright pixels, not a blurred copy). Turned about its anchor
// (its centre), the ink stays centred on the anchor and stands upright.
TEST_F(SceneRendererTest, TextIsCrispAtEveryScaleAndTurnsAboutItsAnchor) {
    auto label = rt.newText(nullptr, "Spine", 0, 0, "Helvetica-Bold", 24);
    label->x = 240;
    label->y = 160;
    render(480, 320);
    const InkBox one = inkOf(shot.get());
    render(960, 640);
    const InkBox two = inkOf(shot.get());
    ASSERT_GT(one.pixels, 50);
    EXPECT_NEAR(two.right - two.left, 2 * (one.right - one.left), 3);
    EXPECT_NEAR(two.bottom - two.top, 2 * (one.bottom - one.top), 3);
    EXPECT_NEAR(static_cast<double>(two.pixels) / one.pixels, 4.0, 0.5);

    label->rotation = 90;
    render(960, 640);
    const InkBox turned = inkOf(shot.get());
    EXPECT_GT(turned.bottom - turned.top, 2 * (turned.right - turned.left));
    // The anchor is the centre of the line box; the ink sits a little off it (descender
    // space), so allow a few pixels.
    EXPECT_NEAR(turned.cx(), 480, 12);
    EXPECT_NEAR(turned.cy(), 320, 6);
}

// A text box draws its wrapped lines from the top down, each one line height lower.
TEST_F(SceneRendererTest, TextBoxDrawsItsLinesTopDown) {
    auto box = rt.newTextBox(nullptr, "alpha beta gamma delta", 20, 20, 60, 200, "Helvetica", 14);
    ASSERT_GE(box->lines().size(), 2u);
    render(480, 320);
    const InkBox ink = inkOf(shot.get());
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.right, 20 + 60 + 1);
    const double lines = static_cast<double>(box->lines().size());
    EXPECT_NEAR(ink.bottom - ink.top, (lines - 1) * box->lineHeight() + 10, 6);
}

// The activity indicator lies above everything and turns with the clock.
TEST_F(SceneRendererTest, ActivityIndicatorIsOnTopAndAnimated) {
    auto cover = rt.newRect(nullptr, 0, 0, 480, 320);
    cover->fill = kWhite;
    cover->toFront();
    render(480, 320, DeviceLayerState{.indicator = true, .timeMs = 0});
    const Rgb centre = at(240, 160);
    EXPECT_LT(centre.r, 200);  // the indicator's dark plate covers the white
    SurfacePtr first = std::move(shot);
    render(480, 320, DeviceLayerState{.indicator = true, .timeMs = 250});
    int differing = 0;
    for (int y = 130; y < 190; ++y)
        for (int x = 210; x < 270; ++x) {
            const Uint32 a =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(first->pixels) + y * first->pitch)[x];
            const Uint32 b =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot->pixels) + y * shot->pitch)[x];
            differing += a != b;
        }
    EXPECT_GT(differing, 20);
    render(480, 320);
    EXPECT_RGB(at(240, 160), 255, 255, 255, 0);  // and nothing once it is off
}

// The focus ring: a two-unit outline just outside the focused box, over the scene, leaving the
// box itself and what lies further out as they are.
TEST_F(SceneRendererTest, FocusRingOutlinesTheFocusedBox) {
    auto cover = rt.newRect(nullptr, 0, 0, 480, 320);
    cover->fill = kWhite;
    render(480, 320, DeviceLayerState{.focusRing = Box{100, 100, 50, 30}});
    const struct {
        const char* where;
        int x, y;
        bool ring;
    } cases[] = {{"left", 98, 115, true},          {"right", 151, 115, true},  {"top", 125, 99, true},
                 {"bottom", 125, 131, true},       {"corner", 98, 98, true},   {"inside", 125, 115, false},
                 {"inside edge", 100, 100, false}, {"beyond", 95, 115, false}, {"below", 125, 134, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const Rgb p = at(c.x, c.y);
        if (c.ring) {
            EXPECT_LT(p.r, 100);
            EXPECT_GT(p.b, 200);
        } else {
            EXPECT_RGB(p, 255, 255, 255, 0);
        }
    }
}

// What the desktop host uses of the renderer, through the backend-neutral interface: a frame
// drawn, then written out before it is presented; a resize moves the input mapping at once,
// and the next frame follows the output's real size.
TEST_F(SceneRendererTest, FrameRendererDrawsSavesAndFollowsTheOutput) {
    SurfacePtr output{SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_ARGB8888)};
    ASSERT_TRUE(output);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(output.get());
    ASSERT_NE(sdl, nullptr);
    const ContentMetrics metrics = computeContentMetrics(480, 320);
    {
        SceneRenderer scene(
            sdl, metrics, measurer, [this](const std::string& l) { reports.push_back(l); }, assets.path());
        FrameRenderer& renderer = scene;
        auto left = rt.newRect(nullptr, 0, 0, 240, 320);
        left->fill = kRed;
        auto right = rt.newRect(nullptr, 240, 0, 240, 320);
        right->fill = kGreen;
        renderer.draw(rt.stage(), DeviceLayerState{});
        const auto file = assets.path() / "saved" / "frame.png";
        EXPECT_EQ(renderer.saveFrame(file), "");
        shot.reset(IMG_Load(file.string().c_str()));
        ASSERT_TRUE(shot) << IMG_GetError();
        shot.reset(SDL_ConvertSurfaceFormat(shot.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->w, 480);
        EXPECT_RGB(at(100, 160), 255, 0, 0, 0);
        EXPECT_RGB(at(380, 160), 0, 255, 0, 0);

        renderer.resize(960, 640);
        EXPECT_DOUBLE_EQ(renderer.mapping().pixelsPerUnit, 2);
        EXPECT_EQ(renderer.mapping().toContent({480, 320}).x, 240);
        renderer.draw(rt.stage(), DeviceLayerState{});  // the output is still 480 x 320
        EXPECT_DOUBLE_EQ(renderer.mapping().pixelsPerUnit, 1);
    }
    SDL_DestroyRenderer(sdl);
}

}  // namespace
}  // namespace vl
