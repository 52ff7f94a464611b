#pragma once
// Draws the display tree onto an SDL renderer: the one renderer behind the window and the
// headless screenshots, the desktop's FrameRenderer (platform/render/frame_renderer.h).
//
// Every object is drawn as triangles (SDL_RenderGeometry) through its full affine transform
// to pixels, so mirroring, rotation and non-uniform scale in nested groups come out as the
// hit testing sees them. Opacity multiplies down the tree; an invisible object or a group at
// opacity 0 draws nothing. The visible screen fills the output (see view_mapping.h), and the
// parts of it outside the 480 x 320 content area are drawn like any other part.
//
// A group with a mask is drawn into an offscreen copy of what lies beneath it and blended back
// by the mask's coverage m: result = beneath * (1 - m) + (beneath with the group drawn) * m.
// That needs only the blend modes every SDL renderer has (none, blend, add, modulate), so the
// software renderer of the screenshots draws masks exactly as the window does.
//
// A frame is drawn into an offscreen target the size of the output and then copied onto it;
// the caller presents (or reads the pixels). On the software renderer, given the surface it
// draws on (blendOnto, or blendOntoWindow for a window's renderer: the screenshots and the
// window draw alike), the frame is drawn straight onto that surface instead, and rectangles
// square to the axes and images drawn 1:1 are blended there by direct_blend.h rather than by
// SDL, as are images and texts turned a quarter, from copies of what SDL would draw of them
// (scaled_copies.h); everything else (other turns, sheared shapes, masks) is still drawn by SDL.
//
// Images are decoded when a frame draws them: shown, opacity above 0 through the tree and on
// the output (see image_cache.h); before drawing, a frame hands those it is about to draw to the
// image cache's workers, which decode them side by side. Those on the stage that the frame does
// not draw are decoded in the background when decodeInBackground is on (the window), and not at
// all otherwise (a shot draws once).

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/core/content_metrics.h"
#include "platform/core/display_object.h"
#include "platform/render/device_layer.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/view_mapping.h"
#include "platform/sdl/renderer/direct_blend.h"
#include "platform/sdl/renderer/image_cache.h"
#include "platform/sdl/renderer/scaled_copies.h"
#include "platform/sdl/renderer/text_rasterizer.h"

namespace vl {

class SceneRenderer final : public FrameRenderer {
public:
    using Reporter = ImageCache::Reporter;

    // `report` receives the diagnostic lines (a missing image, once per file).
    SceneRenderer(SDL_Renderer* renderer, const ContentMetrics& metrics, TextMeasurer& measurer, Reporter report,
                  std::filesystem::path assetDir = assetDirectory());
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws the stage and the device layer above it onto the renderer's output.
    void draw(const Group& stage, const DeviceLayerState& device) override;
    void draw(const Group& stage) { draw(stage, DeviceLayerState{}); }
    // The output's size is read from the SDL renderer at each frame; this fixes the mapping
    // for the new size until then.
    void resize(int pixelWidth, int pixelHeight) override;
    void setContentMetrics(const ContentMetrics& metrics) override;
    // Reads the output back (before it is presented) and writes it as a PNG.
    std::string saveFrame(const std::filesystem::path& file) override;

    // The surface the software renderer `renderer` draws on, for drawing frames straight onto
    // it (null: drawn by SDL alone). Ignored on any other renderer.
    void blendOnto(SDL_Surface* output);
    // The same for SDL's software renderer of a window: each frame is drawn straight onto the
    // window's surface (SDL_GetWindowSurface, the pixels SDL_RenderPresent hands to the
    // display), taken afresh each frame as the window remakes it when resized. Ignored on any
    // other renderer, which draws through its offscreen frame target.
    void blendOntoWindow(bool on);

    // A renderer that draws a single frame (a screenshot) frees each image, and the copies
    // made of it, as soon as the frame has drawn it for the last time, instead of holding every
    // image of the frame until its end (see ImageCache::setOneFrame).
    void drawOneFrameOnly(bool on);

    // Images on the stage that a frame does not draw are read by worker threads, and made
    // textures between frames (betweenFrames returns how many).
    void decodeInBackground(bool on) { m_background = on; }
    std::size_t betweenFrames() override { return m_images ? m_images->upload() : 0; }

    // The mapping of the last frame (or of the output's current size before any).
    ViewMapping mapping() const override;
    ImageCache* images() { return m_images.get(); }
    TextRasterizer& texts() { return m_texts; }
    // The kept scaled copies (software renderer only; null otherwise).
    const ScaledCopies* scaledCopies() const { return m_copies.get(); }

private:
    struct Targets {
        SDL_Texture* copy = nullptr;      // beneath, then the group drawn over it
        SDL_Texture* coverage = nullptr;  // the mask's coverage as a grey level
    };
    bool prepare();
    void clearNow();
    void keepImages(const DisplayObject& o, const Affine& parentToPixels, double parentAlpha);
    bool onOutput(const Box& pixels) const;
    void drawObject(const DisplayObject& o, const Affine& parentToPixels, double parentAlpha);
    void drawChildren(const Group& g, const Affine& toPixels, double alpha);
    void drawMaskedGroup(const Group& g, const Affine& toPixels, double alpha);
    void drawText(const TextObject& t, const Affine& toPixels, double alpha);
    void drawQuad(SDL_Texture* texture, const Affine& toPixels, const Box& local, SDL_Color color);
    void drawUprightImage(SDL_Texture* texture, Point topLeft, Point bottomRight, bool flipX, bool flipY,
                          SDL_Color color);
    bool blendsDirectly() const { return m_output && m_target == nullptr; }
    SDL_Texture* wholeCopy(SDL_Texture* texture, double left, double top, double right, double bottom, int flip,
                           SDL_Rect* dst);
    PixelRect outputPixels(const SDL_Rect& r) const;
    bool blendImageDirectly(SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect& dst, SDL_Color color,
                            bool flipX = false, bool flipY = false,
                            BlendArithmetic arithmetic = BlendArithmetic::blitter);
    void setTarget(SDL_Texture* target);
    SDL_Texture* makeTarget();
    void releaseTargets();

    SDL_Renderer* m_renderer;
    ContentMetrics m_metrics;
    TextMeasurer& m_measurer;
    Reporter m_report;
    std::filesystem::path m_assetDir;
    std::unique_ptr<ImageCache> m_images;  // remade when the pixel density changes
    TextRasterizer m_texts;
    int m_width = 0, m_height = 0;
    ViewMapping m_mapping;
    SDL_Texture* m_frame = nullptr;
    bool m_background = false;           // see decodeInBackground
    bool m_oneFrame = false;             // see drawOneFrameOnly
    std::vector<Targets> m_maskTargets;  // one pair per level of nested masks
    std::size_t m_maskDepth = 0;
    SDL_Texture* m_target = nullptr;         // what is drawn into now
    std::unique_ptr<ScaledCopies> m_copies;  // on the software renderer only
    std::optional<SDL_Rect> m_clip;          // in force on m_target
    SDL_Surface* m_output = nullptr;         // the software renderer's own surface, drawn straight onto
    bool m_onWindow = false;                 // see blendOntoWindow
    bool m_clearPending = false;             // the frame's clear is still to come (see draw)
    // Scaled images drawn whole from a copy at most this many screens large (wholeCopy).
    static constexpr double kWholeCopyScreens = 4;
    // Images drawn scaled, by the size and mirroring they were drawn at, with where they were
    // drawn, this frame and the one before.
    std::map<std::tuple<SDL_Texture*, int, int, int>, std::pair<int, int>> m_scaledThisFrame, m_scaledLastFrame;
};

// The renderer a desktop window draws with, over the window's SDL renderer: images the stage
// holds but does not show yet are read while the frames go on, and on SDL's software renderer
// each frame is drawn straight onto the window's surface (blendOntoWindow). The app's window and
// the frame benchmarks make it here, so that they draw alike.
std::unique_ptr<SceneRenderer> makeWindowSceneRenderer(SDL_Renderer* renderer, const ContentMetrics& metrics,
                                                       TextMeasurer& measurer, SceneRenderer::Reporter report);

}  // namespace vl
