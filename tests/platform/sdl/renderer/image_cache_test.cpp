// When images are decoded: a frame decodes only what it draws; with background decoding on,
// what it does not draw is read off the frame and made a texture between frames; and a decoded
// file reaches its texture with the right pixels whatever format the file had.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/core/runtime.h"
#include "platform/sdl/renderer/software_shot.h"
#include "platform/services/shaped_text_measurer.h"
#include "support/scratch_dir.h"

namespace vl {
namespace {

class ImageCacheTest : public ::testing::Test {
protected:
    test::ScratchDir assets;
    ShapedTextMeasurer measurer;
    Runtime rt{measurer};
    const ContentMetrics metrics = computeContentMetrics(480, 320);
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_ARGB8888)};
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface.get());

    ~ImageCacheTest() override { SDL_DestroyRenderer(sw); }

    // A PNG of w x h in `format` whose pixel (x, y) is colour(x, y) (ARGB).
    void writeImage(const std::string& name, int w, int h, Uint32 format,
                    const std::function<Uint32(int, int)>& colour) {
        SurfacePtr argb{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(argb->pixels) + y * argb->pitch)[x] = colour(x, y);
        SurfacePtr s{SDL_ConvertSurfaceFormat(argb.get(), format, 0)};
        ASSERT_TRUE(s);
        ASSERT_EQ(IMG_SavePNG(s.get(), (assets.path() / name).string().c_str()), 0);
    }
    std::shared_ptr<ImageObject> image(const std::string& name, double x, double y) {
        auto i = rt.newImage(nullptr, name, 20, 20);
        i->x = x;
        i->y = y;
        return i;
    }
    Uint32 pixel(int x, int y) const {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x];
    }
    // Uploads what the worker reads until nothing is pending (or a generous time has passed).
    static void settle(SceneRenderer& scene) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (scene.images()->backgroundPending() && std::chrono::steady_clock::now() < giveUp) {
            scene.betweenFrames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Hidden, see-through, inside a see-through group, or off the output: kept on the stage but
// not decoded; the one image drawn is. Shown later, an image is decoded for that frame.
TEST_F(ImageCacheTest, AFrameDecodesOnlyTheImagesItDraws) {
    ASSERT_TRUE(sw);
    for (const char* name : {"shown.png", "hidden.png", "clear.png", "grouped.png", "away.png"})
        writeImage(name, 4, 4, SDL_PIXELFORMAT_ARGB8888, [](int, int) { return 0xff00ff00u; });
    image("shown.png", 100, 100);
    auto hidden = image("hidden.png", 200, 100);
    hidden->isVisible = false;
    image("clear.png", 300, 100)->alpha = 0;
    auto group = rt.newGroup(nullptr);
    group->alpha = 0;
    group->insert(image("grouped.png", 100, 200));
    image("away.png", 2000, 100);

    SceneRenderer scene(sw, metrics, measurer, nullptr, assets.path());
    scene.draw(rt.stage());
    EXPECT_EQ(scene.images()->decodes(), 1u);
    EXPECT_EQ(pixel(100, 100), 0xff00ff00u);
    EXPECT_EQ(pixel(200, 100), 0xff000000u);

    hidden->isVisible = true;
    scene.draw(rt.stage());
    EXPECT_EQ(scene.images()->decodes(), 2u);
    EXPECT_EQ(pixel(200, 100), 0xff00ff00u);
}

// With background decoding, an image the frame does not draw is read by the worker and made a
// texture between frames; shown later, it is drawn without another decode. One removed from
// the stage before it was read leaves nothing behind.
TEST_F(ImageCacheTest, BackgroundDecodingReadsWhatIsNotDrawnBetweenFrames) {
    ASSERT_TRUE(sw);
    writeImage("later.png", 4, 4, SDL_PIXELFORMAT_ARGB8888, [](int, int) { return 0xff0000ffu; });
    writeImage("gone.png", 4, 4, SDL_PIXELFORMAT_ARGB8888, [](int, int) { return 0xffff0000u; });
    auto later = image("later.png", 100, 100);
    later->alpha = 0;
    auto gone = image("gone.png", 200, 100);
    gone->isVisible = false;

    SceneRenderer scene(sw, metrics, measurer, nullptr, assets.path());
    scene.decodeInBackground(true);
    scene.draw(rt.stage());
    EXPECT_EQ(scene.images()->loadedTextures(), 0u);
    gone->removeSelf();
    scene.draw(rt.stage());  // drops the read of `gone` if the worker has not made it yet
    settle(scene);
    ASSERT_FALSE(scene.images()->backgroundPending());
    EXPECT_EQ(scene.images()->loadedTextures(), 1u);
    EXPECT_EQ(scene.images()->decodes(), 1u);

    later->alpha = 1;
    scene.draw(rt.stage());
    EXPECT_EQ(scene.images()->decodes(), 1u);
    EXPECT_EQ(pixel(100, 100), 0xff0000ffu);
    scene.draw(rt.stage());
    EXPECT_EQ(scene.images()->loadedTextures(), 1u);  // `gone` never came back
}

// A renderer that draws one frame frees each image once the frame has drawn it for the last
// time: the frame comes out as a lasting renderer draws it, every image is decoded once (one
// drawn twice, at two sizes, is kept for its second draw), but no more than one image's
// texture is held at a time, and nothing (texture or scaled copy) is left after the frame.
// (One pixel a unit here; the images are 20 x 20 units.)
TEST_F(ImageCacheTest, AOneFrameRendererFreesEachImageAfterItsLastDraw) {
    ASSERT_TRUE(sw);
    writeImage("a.png", 40, 40, SDL_PIXELFORMAT_ARGB8888,
               [](int x, int y) { return 0xff000000u | x * 6 << 16 | y * 6; });
    writeImage("b.png", 40, 40, SDL_PIXELFORMAT_ARGB8888,
               [](int x, int) { return x < 20 ? 0x80ff0000u : 0xff00ff00u; });
    auto twice = image("a.png", 60, 60);
    twice->xScale = twice->yScale = 2.5;
    image("a.png", 200, 60);
    auto b = image("b.png", 300, 200);
    b->xScale = 3;

    auto drawFrame = [&](bool oneFrame, std::size_t* decodes, std::size_t* peak, std::size_t* left,
                         std::size_t* copies) {
        SDL_FillRect(surface.get(), nullptr, 0);
        SceneRenderer scene(sw, metrics, measurer, nullptr, assets.path());
        scene.blendOnto(surface.get());
        scene.drawOneFrameOnly(oneFrame);
        scene.draw(rt.stage());
        SDL_RenderPresent(sw);
        *decodes = scene.images()->decodes();
        *peak = scene.images()->peakTextureBytes();
        *left = scene.images()->loadedTextures();
        *copies = scene.scaledCopies()->size();
        std::vector<Uint32> pixels;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    };
    std::size_t decodes = 0, peak = 0, left = 0, copies = 0;
    const auto lasting = drawFrame(false, &decodes, &peak, &left, &copies);
    EXPECT_EQ(decodes, 2u);
    EXPECT_EQ(peak, 2u * 40 * 40 * 4);
    EXPECT_EQ(left, 2u);
    EXPECT_EQ(copies, 3u);  // every draw is scaled: 40 x 40 texels onto 20 x 20 units and more
    const auto once = drawFrame(true, &decodes, &peak, &left, &copies);
    EXPECT_TRUE(once == lasting);
    EXPECT_EQ(decodes, 2u);
    EXPECT_EQ(peak, 40u * 40 * 4);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(copies, 0u);
}

// Many images queued for the worker and then all shown at once: the frame draws every one,
// taking what the worker has read or is reading and decoding the rest itself, each exactly once.
TEST_F(ImageCacheTest, AFrameDrawsImagesTheWorkerHasQueuedOrIsReading) {
    ASSERT_TRUE(sw);
    std::vector<std::shared_ptr<ImageObject>> images;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "i" + std::to_string(i) + ".png";
        writeImage(name, 200, 200, SDL_PIXELFORMAT_ARGB8888, [](int, int) { return 0xffffff00u; });
        images.push_back(image(name, 20 + 36 * i, 160));
        images.back()->isVisible = false;
    }
    SceneRenderer scene(sw, metrics, measurer, nullptr, assets.path());
    scene.decodeInBackground(true);
    scene.draw(rt.stage());
    for (auto& i : images) i->isVisible = true;
    scene.draw(rt.stage());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pixel(20 + 36 * i, 160), 0xffffff00u) << "image " << i;
    EXPECT_EQ(scene.images()->decodes(), 12u);
    settle(scene);
    EXPECT_EQ(scene.images()->decodes(), 12u);
    EXPECT_EQ(scene.images()->loadedTextures(), 12u);
}

// Files in other pixel formats are converted a band of rows at a time: the colours come out
// right in every band, an image without a translucent pixel is copied (no blending) and one
// with a translucent pixel only in its last rows is blended.
TEST_F(ImageCacheTest, DecodedFilesKeepTheirColoursAndOpacityInEveryFormat) {
    ASSERT_TRUE(sw);
    // 300 pixels wide: well over one band of rows.
    const int w = 300, h = 400;
    auto colour = [](int x, int y) { return 0xff000000u | Uint32(x % 256) << 16 | Uint32(y % 256) << 8 | 0x40u; };
    writeImage("rgb.png", w, h, SDL_PIXELFORMAT_RGB24, colour);
    writeImage("rgba.png", w, h, SDL_PIXELFORMAT_ABGR8888,
               [&](int x, int y) { return y == h - 1 && x == 7 ? 0x80ffffffu : colour(x, y); });
    ImageCache cache(sw, assets.path(), 1.0, nullptr);
    struct Case {
        const char* file;
        SDL_BlendMode blend;
    } cases[] = {{"rgb.png", SDL_BLENDMODE_NONE}, {"rgba.png", SDL_BLENDMODE_BLEND}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SDL_Texture* texture = cache.retain(c.file);
        ASSERT_TRUE(texture);
        SDL_BlendMode blend{};
        SDL_GetTextureBlendMode(texture, &blend);
        EXPECT_EQ(blend, c.blend);
        Uint32 format = 0;
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, &format, nullptr, &tw, &th);
        EXPECT_EQ(format, Uint32(SDL_PIXELFORMAT_ARGB8888));
        ASSERT_EQ(tw, w);
        ASSERT_EQ(th, h);
        // Copied 1:1 onto the output and read back, at points in the first and the last band.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        const SDL_Rect src{0, h - 320, 300, 320}, dst{0, 0, 300, 320};
        SDL_RenderCopy(sw, texture, &src, &dst);
        SDL_RenderPresent(sw);
        for (const auto& [x, y] : {std::pair{5, 3}, std::pair{250, 318}, std::pair{120, 150}})
            EXPECT_EQ(pixel(x, y), colour(x, y + h - 320)) << x << "," << y;
    }
}

// A PNG cut short draws nothing and is reported once, whether the frame's thread or a worker
// read it; a file that is no PNG at all is read by SDL_image and drawn.
TEST_F(ImageCacheTest, ACutShortPngIsReportedOnceAndOtherFilesStillDraw) {
    ASSERT_TRUE(sw);
    writeImage("whole.png", 64, 64, SDL_PIXELFORMAT_ABGR8888, [](int, int) { return 0xffff00ffu; });
    const auto whole = assets.path() / "whole.png";
    const auto size = std::filesystem::file_size(whole);
    for (const char* name : {"cut.png", "cutLater.png"}) {
        std::filesystem::copy_file(whole, assets.path() / name);
        std::filesystem::resize_file(assets.path() / name, size / 2);
    }
    SurfacePtr bmp{SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888)};
    SDL_FillRect(bmp.get(), nullptr, 0xff00ffffu);
    ASSERT_EQ(SDL_SaveBMP(bmp.get(), (assets.path() / "plain.bmp").string().c_str()), 0);

    image("cut.png", 100, 100);
    auto later = image("cutLater.png", 200, 100);
    later->isVisible = false;
    image("plain.bmp", 300, 100);
    std::vector<std::string> reports;
    SceneRenderer scene(
        sw, metrics, measurer, [&](const std::string& l) { reports.push_back(l); }, assets.path());
    scene.decodeInBackground(true);
    scene.draw(rt.stage());
    settle(scene);  // the worker's read of cutLater.png fails
    later->isVisible = true;
    scene.draw(rt.stage());
    scene.draw(rt.stage());
    EXPECT_EQ(pixel(300, 100), 0xff00ffffu);
    EXPECT_EQ(pixel(100, 100), 0xff000000u);
    EXPECT_EQ(pixel(200, 100), 0xff000000u);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("cut"), std::string::npos);
    EXPECT_NE(reports[1].find("cut"), std::string::npos);
}

}  // namespace
}  // namespace vl
