#include "platform/sdl/renderer/scene_renderer.h"
#include "platform/sdl/renderer/software_shot.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

Uint8 channel(double v) { return static_cast<Uint8>(std::clamp(std::lround(v), 0L, 255L)); }

SDL_Color tint(const Color& c, double alpha) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

// The pixel rectangle around `box` (pixels), cut to the output; empty when off it.
SDL_Rect pixelRect(const Box& box, int width, int height) {
    const int left = std::max(0, static_cast<int>(std::floor(box.x)));
    const int top = std::max(0, static_cast<int>(std::floor(box.y)));
    const int right = std::min(width, static_cast<int>(std::ceil(box.x + box.w)));
    const int bottom = std::min(height, static_cast<int>(std::ceil(box.y + box.h)));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

SDL_Rect intersect(const SDL_Rect& a, const std::optional<SDL_Rect>& b) {
    if (!b) return a;
    SDL_Rect out{};
    if (!SDL_IntersectRect(&a, &*b, &out)) return SDL_Rect{a.x, a.y, 0, 0};
    return out;
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const ContentMetrics& metrics, TextMeasurer& measurer,
                             Reporter report, std::filesystem::path assetDir)
    : m_renderer(renderer),
      m_metrics(metrics),
      m_measurer(measurer),
      m_report(std::move(report)),
      m_assetDir(std::move(assetDir)),
      m_texts(renderer, m_report) {
    SDL_GetRendererOutputSize(m_renderer, &m_width, &m_height);
    m_mapping = ViewMapping::fit(m_metrics, m_width, m_height);
    if (isSoftwareRenderer(m_renderer)) m_copies = std::make_unique<ScaledCopies>(m_renderer);
}

void SceneRenderer::blendOnto(SDL_Surface* output) {
    // A window's surface is often XRGB8888 (SDL's RGB888): ARGB8888's layout with the alpha
    // byte unused, which the blending writes and nothing reads.
    const Uint32 format = output ? output->format->format : 0;
    const bool usable = output && m_copies &&
                        (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
                        !SDL_MUSTLOCK(output);
    if ((usable ? output : nullptr) != m_output) releaseTargets();  // the frame target comes or goes
    m_output = usable ? output : nullptr;
}

SceneRenderer::~SceneRenderer() { releaseTargets(); }

void SceneRenderer::blendOntoWindow(bool on) {
    m_onWindow = on && isSoftwareRenderer(m_renderer) && SDL_RenderGetWindow(m_renderer) != nullptr;
    if (!m_onWindow) blendOnto(nullptr);
}

ViewMapping SceneRenderer::mapping() const { return m_mapping; }

void SceneRenderer::setContentMetrics(const ContentMetrics& metrics) {
    m_metrics = metrics;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    if (w > 0 && h > 0) m_mapping = ViewMapping::fit(m_metrics, w, h);
}

void SceneRenderer::resize(int pixelWidth, int pixelHeight) {
    if (pixelWidth > 0 && pixelHeight > 0) m_mapping = ViewMapping::fit(m_metrics, pixelWidth, pixelHeight);
}

std::string SceneRenderer::saveFrame(const std::filesystem::path& file) {
    int w = 0, h = 0;
    SDL_SetRenderTarget(m_renderer, nullptr);
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
    if (!surface ||
        SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) != 0)
        return std::string("cannot read the output: ") + SDL_GetError();
    return savePng(surface.get(), file);
}

void SceneRenderer::releaseTargets() {
    if (m_frame) SDL_DestroyTexture(m_frame);
    m_frame = nullptr;
    for (auto& t : m_maskTargets) {
        if (t.copy) SDL_DestroyTexture(t.copy);
        if (t.coverage) SDL_DestroyTexture(t.coverage);
    }
    m_maskTargets.clear();
}

SDL_Texture* SceneRenderer::makeTarget() {
    SDL_Texture* t =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, m_width, m_height);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

// Sizes the offscreen targets to the output and fixes the mapping for this frame.
bool SceneRenderer::prepare() {
    int w = 0, h = 0;
    SDL_SetRenderTarget(m_renderer, nullptr);
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    // On a window, the surface is the window's own, remade when the window changes size.
    if (m_onWindow) {
        SDL_Window* window = SDL_RenderGetWindow(m_renderer);
        SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
        if (surface != m_output) blendOnto(surface);
    }
    // Drawn straight onto the output only while it is the surface the renderer draws on.
    if (m_output && (m_output->w != w || m_output->h != h)) blendOnto(nullptr);
    if (w != m_width || h != m_height || (!m_frame && !m_output)) {
        releaseTargets();
        m_width = w;
        m_height = h;
        if (!m_output) m_frame = makeTarget();
    }
    if (!m_output && !m_frame) {
        if (m_report) m_report(std::string("nothing drawn: no offscreen target: ") + SDL_GetError());
        return false;
    }
    const ViewMapping mapping = ViewMapping::fit(m_metrics, w, h);
    // Image variants follow the pixels one content unit really covers.
    if (!m_images || mapping.pixelsPerUnit != m_mapping.pixelsPerUnit) {
        if (m_copies) m_copies->clear();  // made from the textures about to go
        m_images = std::make_unique<ImageCache>(m_renderer, m_assetDir, mapping.pixelsPerUnit, m_report, m_background);
        m_images->setOneFrame(m_oneFrame);
    }
    m_mapping = mapping;
    return true;
}

void SceneRenderer::drawOneFrameOnly(bool on) {
    m_oneFrame = on;
    if (m_images) m_images->setOneFrame(on);
}

void SceneRenderer::setTarget(SDL_Texture* target) {
    m_target = target;
    SDL_SetRenderTarget(m_renderer, target);
    // A change of target drops the clip; put back the one in force.
    SDL_RenderSetClipRect(m_renderer, m_clip ? &*m_clip : nullptr);
}

void SceneRenderer::draw(const Group& stage, const DeviceLayerState& device) {
    if (!prepare()) return;
    // Everything on the stage keeps its texture this frame, drawn or not (an image at
    // opacity 0 about to fade in is not decoded again); those about to be drawn without a
    // texture start decoding side by side now.
    const Affine stageToPixels = m_mapping.contentToPixels() * stage.localTransform();
    for (const auto& child : stage.children()) keepImages(*child, stageToPixels, 1.0);

    m_clip.reset();
    setTarget(m_output ? nullptr : m_frame);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    // Drawn straight onto the output, the frame is cleared when something is first drawn,
    // unless that is an opaque picture copied over all of the output (see blendImageDirectly).
    m_clearPending = true;
    if (!m_output) clearNow();

    // A window given another shape than the scene was built for shows the scene's visible
    // screen letterboxed: what lies beyond its edges stays hidden, as it was at that shape.
    const Point topLeft = m_mapping.toPixels({m_metrics.edgeLeft, m_metrics.edgeTop});
    const Point bottomRight = m_mapping.toPixels({m_metrics.edgeRight, m_metrics.edgeBottom});
    const int left = std::max(0, int(std::floor(topLeft.x + 0.5))), top = std::max(0, int(std::floor(topLeft.y + 0.5)));
    const int right = std::min(m_width, int(std::floor(bottomRight.x + 0.5)));
    const int bottom = std::min(m_height, int(std::floor(bottomRight.y + 0.5)));
    if (left > 0 || top > 0 || right < m_width || bottom < m_height) {
        m_clip = SDL_Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
        SDL_RenderSetClipRect(m_renderer, &*m_clip);
    }

    const Affine toPixels = m_mapping.contentToPixels();
    drawChildren(stage, toPixels * stage.localTransform(), 1.0);
    if (auto layer = buildDeviceLayer(device, m_measurer, m_metrics)) drawObject(*layer, toPixels, 1.0);
    clearNow();  // nothing drawn

    m_clip.reset();
    setTarget(nullptr);
    if (m_frame) {
        SDL_SetTextureBlendMode(m_frame, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(m_renderer, m_frame, nullptr, nullptr);
    }
    if (m_copies) m_copies->endFrame();  // before the textures they were made from
    std::swap(m_scaledLastFrame, m_scaledThisFrame);
    m_scaledThisFrame.clear();
    m_images->endFrame();
    m_texts.endFrame();
}

// The frame's clear, if it is still to come: before anything else touches the output.
void SceneRenderer::clearNow() {
    if (!m_clearPending) return;
    m_clearPending = false;
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);  // the whole output, whatever the clip
}

// Follows drawObject: an image it will draw is about to be drawn; any other is only kept.
void SceneRenderer::keepImages(const DisplayObject& o, const Affine& parentToPixels, double parentAlpha) {
    const double alpha = o.isVisible ? parentAlpha * std::clamp(o.alpha, 0.0, 1.0) : 0.0;
    const Affine m = parentToPixels * o.localTransform();
    const bool shown = alpha > 0 && std::abs(m.determinant()) >= 1e-12;
    if (o.kind() == ObjectKind::Image) {
        const auto& image = static_cast<const ImageObject&>(o);
        m_images->keep(image.asset(), shown && tint(Color{}, alpha).a > 0 && onOutput(m.mapBox(image.localGeometry())));
    } else if (o.kind() == ObjectKind::Group) {
        const auto& g = static_cast<const Group&>(o);
        if (g.mask && !g.mask->asset.empty()) m_images->keepMask(g.mask->asset, shown);
        for (const auto& child : g.children()) keepImages(*child, m, alpha);
    }
}

// Whether any of a box in pixels lies on the output, inside the clip in force.
bool SceneRenderer::onOutput(const Box& box) const {
    const SDL_Rect r = intersect(pixelRect(box, m_width, m_height), m_clip);
    return r.w > 0 && r.h > 0;
}

void SceneRenderer::drawQuad(SDL_Texture* texture, const Affine& m, const Box& local, SDL_Color color) {
    if (local.empty() || color.a == 0) return;
    Point p[4] = {m.apply({local.x, local.y}), m.apply({local.x + local.w, local.y}),
                  m.apply({local.x + local.w, local.y + local.h}), m.apply({local.x, local.y + local.h})};
    float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A mirrored quad that stays square to the axes is given with its corners in screen order
    // and the texture coordinates flipped instead: the same picture, and the form SDL's
    // software renderer copies correctly (a quad given right to left that reaches past the
    // output's edge is mishandled there).
    if (m.b == 0 && m.c == 0 && (m.a < 0 || m.d < 0)) {
        const double left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
        const double top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
        const float u0 = m.a < 0 ? 1.f : 0.f, v0 = m.d < 0 ? 1.f : 0.f;
        const Point q[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        const float quv[4][2] = {{u0, v0}, {1 - u0, v0}, {1 - u0, 1 - v0}, {u0, 1 - v0}};
        for (int i = 0; i < 4; ++i) {
            p[i] = q[i];
            uv[i][0] = quv[i][0];
            uv[i][1] = quv[i][1];
        }
    }
    if (texture && m_copies && m.b == 0 && m.c == 0) {
        drawUprightImage(texture, p[0], p[2], uv[0][0] == 1, uv[0][1] == 1, color);
        return;
    }
    clearNow();
    if (!texture && blendsDirectly() && m.b == 0 && m.c == 0) {
        // A rectangle on whole pixels covers exactly those pixels, as SDL fills it; one with
        // an edge between pixels on the output is left to SDL's own rule of which pixels it
        // covers. Edges past the output or the clip do not count: they are cut there.
        double left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
        double top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
        const SDL_Rect shown =
            m_clip ? intersect(SDL_Rect{0, 0, m_width, m_height}, m_clip) : SDL_Rect{0, 0, m_width, m_height};
        left = std::max(left, double(shown.x));
        top = std::max(top, double(shown.y));
        right = std::min(right, double(shown.x + shown.w));
        bottom = std::min(bottom, double(shown.y + shown.h));
        if (!(right > left && bottom > top)) return;
        auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-4; };
        if (whole(left) && whole(right) && whole(top) && whole(bottom)) {
            const int x = static_cast<int>(std::lround(left)), y = static_cast<int>(std::lround(top));
            const SDL_Rect area{x, y, static_cast<int>(std::lround(right)) - x,
                                static_cast<int>(std::lround(bottom)) - y};
            if (area.w > 0 && area.h > 0) {
                SDL_RenderFlush(m_renderer);  // what SDL has queued lies beneath
                blendFill(outputPixels(area), color);
            }
            return;
        }
    }
    float left = static_cast<float>(p[0].x), right = left, top = static_cast<float>(p[0].y), bottom = top;
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = {static_cast<float>(p[i].x), static_cast<float>(p[i].y)};
        v[i].color = color;
        v[i].tex_coord = {uv[i][0], uv[i][1]};
        left = std::min(left, v[i].position.x);
        right = std::max(right, v[i].position.x);
        top = std::min(top, v[i].position.y);
        bottom = std::max(bottom, v[i].position.y);
    }
    // Off the output: nothing to draw.
    if (right < 0 || bottom < 0 || left > static_cast<float>(m_width) || top > static_cast<float>(m_height)) return;
    if (texture && std::abs(m.a) < 1e-12 && std::abs(m.d) < 1e-12) {
        // A quarter turn: square to the axes on screen, with the image's axes swapped.
        const QuarterTurnFan fan = quarterTurnFan(v);
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(texture, &blend);
        // Blended straight onto the output, it is drawn from a copy of what SDL would draw
        // (see scaled_copies.h), blended with the arithmetic of SDL's triangles. An opaque image
        // (blend mode none) is left to SDL: its copy would not tell its transparent texels,
        // which SDL copies, from the pixels the fan leaves alone.
        if (blendsDirectly() && blend == SDL_BLENDMODE_BLEND) {
            const SDL_Rect shown = intersect(SDL_Rect{0, 0, m_width, m_height}, m_clip);
            SDL_Rect placed{};
            SDL_Texture* turned = m_copies->retainTurned(texture, fan, shown, &placed);
            setTarget(m_target);                         // making a copy may draw into it
            if (placed.w <= 0 || placed.h <= 0) return;  // off the output
            if (turned && blendImageDirectly(turned, nullptr, placed, color, false, false, BlendArithmetic::triangles))
                return;
        }
        const bool blendNow = blend == SDL_BLENDMODE_NONE && color.a < 255;  // an opaque image, translucent
        if (blendNow) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(m_renderer, texture, fan.vertices, 5, QuarterTurnFan::indices, 12);
        if (blendNow) SDL_SetTextureBlendMode(texture, blend);
        return;
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    if (texture) SDL_GetTextureBlendMode(texture, &blend);
    const bool blendNow = texture && blend == SDL_BLENDMODE_NONE && color.a < 255;
    if (blendNow) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(m_renderer, texture, v, 4, indices, 6);
    if (blendNow) SDL_SetTextureBlendMode(texture, blend);
}

// An image square to the axes on the software renderer (see scaled_copies.h): only the region
// that shows is drawn, widened to whole texels so that the picture does not move, and a scaled
// or mirrored part is drawn as its ready-made copy at that size, 1:1.
void SceneRenderer::drawUprightImage(SDL_Texture* texture, Point topLeft, Point bottomRight, bool flipX, bool flipY,
                                     SDL_Color color) {
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
    const double left = topLeft.x, top = topLeft.y, right = bottomRight.x, bottom = bottomRight.y;
    if (!(right > left && bottom > top)) return;
    double showLeft = 0, showTop = 0, showRight = m_width, showBottom = m_height;
    if (m_clip) {
        showLeft = std::max(showLeft, double(m_clip->x));
        showTop = std::max(showTop, double(m_clip->y));
        showRight = std::min(showRight, double(m_clip->x + m_clip->w));
        showBottom = std::min(showBottom, double(m_clip->y + m_clip->h));
    }
    // The texels (counted in drawing order) that cover the region on show, and where they land.
    struct Span {
        int first, end;  // texels [first, end) in drawing order
        int pixelFrom, pixelTo;
    };
    auto span = [](double from, double to, double showFrom, double showTo, int texels) -> std::optional<Span> {
        const double a = std::max(from, showFrom), b = std::min(to, showTo);
        if (!(b > a)) return std::nullopt;
        const double perTexel = (to - from) / texels;
        const int first = std::clamp(static_cast<int>(std::floor((a - from) / perTexel)), 0, texels);
        const int end = std::clamp(static_cast<int>(std::ceil((b - from) / perTexel)), first, texels);
        const int pixelFrom = static_cast<int>(std::lround(from + first * perTexel));
        const int pixelTo = static_cast<int>(std::lround(from + end * perTexel));
        if (end <= first || pixelTo <= pixelFrom) return std::nullopt;
        return Span{first, end, pixelFrom, pixelTo};
    };
    const auto sx = span(left, right, showLeft, showRight, tw);
    const auto sy = span(top, bottom, showTop, showBottom, th);
    if (!sx || !sy) return;
    const SDL_Rect src{flipX ? tw - sx->end : sx->first, flipY ? th - sy->end : sy->first, sx->end - sx->first,
                       sy->end - sy->first};
    SDL_Rect dst{sx->pixelFrom, sy->pixelFrom, sx->pixelTo - sx->pixelFrom, sy->pixelTo - sy->pixelFrom};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);

    SDL_Texture* drawn = texture;
    const SDL_Rect* from = &src;
    // Blended straight onto the output, an image is read from its own pixels, mirrored there
    // as it is read when drawn at its own size; one whose texture cannot be read is drawn
    // from a readable copy, kept like the scaled ones.
    const bool readable = blendsDirectly() && isReadableTexture(texture);
    int drawnFlip = flip;
    const bool scaled = src.w != dst.w || src.h != dst.h;
    if (SDL_Texture* whole = scaled ? wholeCopy(texture, left, top, right, bottom, flip, &dst) : nullptr) {
        drawn = whole;  // placed whole at `dst`; the output and the clip cut it
        from = nullptr;
        drawnFlip = SDL_FLIP_NONE;
    } else if ((flip != SDL_FLIP_NONE && !readable) || scaled || (blendsDirectly() && !readable)) {
        drawn = m_copies->retain(texture, src, dst.w, dst.h, static_cast<SDL_RendererFlip>(flip));
        setTarget(m_target);  // making a copy may draw into it
        from = nullptr;
        drawnFlip = SDL_FLIP_NONE;
        if (!drawn) return;
    }
    if (blendsDirectly() &&
        blendImageDirectly(drawn, from, dst, color, drawnFlip & SDL_FLIP_HORIZONTAL, drawnFlip & SDL_FLIP_VERTICAL))
        return;
    // An opaque image is copied (see image_cache.cpp); drawn translucent it is blended.
    clearNow();
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(drawn, &blend);
    if (blend == SDL_BLENDMODE_NONE && color.a < 255) SDL_SetTextureBlendMode(drawn, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(drawn, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(drawn, color.a);
    if (drawnFlip == SDL_FLIP_NONE)
        SDL_RenderCopy(m_renderer, drawn, from, &dst);
    else
        SDL_RenderCopyEx(m_renderer, drawn, from, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(drawnFlip));
    SDL_SetTextureColorMod(drawn, 255, 255, 255);
    SDL_SetTextureAlphaMod(drawn, 255);
    SDL_SetTextureBlendMode(drawn, blend);
}

// Frames drawn one after another (the window's) draw a scaled image that moves at one size (the
// zoomed spine being dragged) from a copy of all of it at that size, kept while it is drawn so:
// moving it then costs no scaling and no new copy a frame, where a copy of the visible piece
// would be made again whenever that piece changes. A picture that stands still, one whose size
// changes (a zoom's motion) and one in a frame drawn once (a screenshot) have only the piece that
// shows copied (a still one draws that copy faster: 7.1 against 9.6 ms for the chart with its
// panel out at 2048x1536); so has an image whose whole copy would be larger than
// kWholeCopyScreens screens. Returns the copy with `dst` set to where all of it lies, or null.
SDL_Texture* SceneRenderer::wholeCopy(SDL_Texture* texture, double left, double top, double right, double bottom,
                                      int flip, SDL_Rect* dst) {
    if (m_oneFrame || !m_copies) return nullptr;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return nullptr;
    const int x = static_cast<int>(std::lround(left)), y = static_cast<int>(std::lround(top));
    const int w = static_cast<int>(std::lround(right)) - x, h = static_cast<int>(std::lround(bottom)) - y;
    if (w <= 0 || h <= 0) return nullptr;
    const std::tuple<SDL_Texture*, int, int, int> drawnAs{texture, w, h, flip};
    m_scaledThisFrame[drawnAs] = {x, y};
    const auto last = m_scaledLastFrame.find(drawnAs);
    if (last == m_scaledLastFrame.end() || last->second == std::pair{x, y}) return nullptr;
    if (double(w) * h > kWholeCopyScreens * double(m_width) * m_height) return nullptr;
    SDL_Texture* copy = m_copies->retain(texture, SDL_Rect{0, 0, tw, th}, w, h, static_cast<SDL_RendererFlip>(flip));
    setTarget(m_target);  // making a copy may draw into it
    if (copy) *dst = SDL_Rect{x, y, w, h};
    return copy;
}

PixelRect SceneRenderer::outputPixels(const SDL_Rect& r) const {
    auto* first = reinterpret_cast<Uint32*>(static_cast<Uint8*>(m_output->pixels) + r.y * m_output->pitch) + r.x;
    return PixelRect{first, m_output->pitch, r.w, r.h};
}

// `texture` (its rectangle `from`, or all of it) 1:1 onto `dst` of the output, as SDL's copy
// with the texture's blend mode would draw it: an opaque image (blend mode none) is copied
// unless drawn translucent; `flipX`/`flipY` mirror it within `dst`. False, with nothing
// drawn, when SDL has to draw it: a texture that cannot be read, another blend mode.
bool SceneRenderer::blendImageDirectly(SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect& dst, SDL_Color color,
                                       bool flipX, bool flipY, BlendArithmetic arithmetic) {
    int tw = 0, th = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (!isReadableTexture(texture) || SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return false;
    if (SDL_GetTextureBlendMode(texture, &mode) != 0 || (mode != SDL_BLENDMODE_NONE && mode != SDL_BLENDMODE_BLEND))
        return false;
    const SDL_Rect src = from ? *from : SDL_Rect{0, 0, tw, th};
    if (src.w != dst.w || src.h != dst.h) return false;
    // Cut to the output and the clip as SDL's copy would be.
    const SDL_Rect shown = intersect(intersect(dst, SDL_Rect{0, 0, m_width, m_height}), m_clip);
    if (shown.w <= 0 || shown.h <= 0) return true;
    void* pixels = nullptr;
    int pitch = 0;
    // The texels that land on the region shown; mirrored, the region cut off at one end of `dst`
    // is cut off the other end of the source.
    const int skipX = flipX ? dst.x + dst.w - (shown.x + shown.w) : shown.x - dst.x;
    const int skipY = flipY ? dst.y + dst.h - (shown.y + shown.h) : shown.y - dst.y;
    const SDL_Rect read{src.x + skipX, src.y + skipY, shown.w, shown.h};
    if (SDL_LockTexture(texture, &read, &pixels, &pitch) != 0) return false;
    const bool blend = mode == SDL_BLENDMODE_BLEND || color.a < 255;
    // Copied over every pixel of the output, a picture leaves nothing of the clear to show.
    if (!blend && shown.x == 0 && shown.y == 0 && shown.w == m_width && shown.h == m_height)
        m_clearPending = false;
    else
        clearNow();
    SDL_RenderFlush(m_renderer);  // what SDL has queued lies beneath
    blendImage(outputPixels(shown), static_cast<const Uint32*>(pixels), pitch, color, blend, flipX, flipY, arithmetic);
    SDL_UnlockTexture(texture);
    return true;
}

void SceneRenderer::drawChildren(const Group& g, const Affine& toPixels, double alpha) {
    for (const auto& child : g.children()) drawObject(*child, toPixels, alpha);
}

void SceneRenderer::drawObject(const DisplayObject& o, const Affine& parentToPixels, double parentAlpha) {
    if (!o.isVisible) return;
    const double alpha = parentAlpha * std::clamp(o.alpha, 0.0, 1.0);
    if (alpha <= 0) return;
    const Affine m = parentToPixels * o.localTransform();
    if (std::abs(m.determinant()) < 1e-12) return;  // collapsed to a line or a point
    switch (o.kind()) {
        case ObjectKind::Group: {
            const auto& g = static_cast<const Group&>(o);
            if (g.mask)
                drawMaskedGroup(g, m, alpha);
            else
                drawChildren(g, m, alpha);
            break;
        }
        case ObjectKind::Image: {
            const auto& image = static_cast<const ImageObject&>(o);
            const SDL_Color color = tint(Color{}, alpha);
            // Off the output or too faint to change a pixel: kept, not decoded for this frame.
            if (color.a == 0 || !onOutput(m.mapBox(image.localGeometry())))
                m_images->keep(image.asset());
            else if (SDL_Texture* texture = m_images->retain(image.asset())) {
                drawQuad(texture, m, image.localGeometry(), color);
                if (m_images->drawn(image.asset())) {
                    // Its last draw this frame: what SDL has queued may still read it.
                    SDL_RenderFlush(m_renderer);
                    if (m_copies) m_copies->releaseMadeFrom(texture);
                    m_images->release(image.asset());
                }
            }
            break;
        }
        case ObjectKind::Rect: {
            const auto& rect = static_cast<const RectObject&>(o);
            SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
            drawQuad(nullptr, m, rect.localGeometry(), tint(rect.fill, alpha));
            break;
        }
        case ObjectKind::Text: drawText(static_cast<const TextObject&>(o), m, alpha); break;
    }
}

// Each line is rasterised at the pixel size the text has on the output (its vertical scale
// there), so that a texel lands on a pixel. Unturned text is put on whole pixels and copied
// texel for texel; turned or sheared text is sampled smoothly.
void SceneRenderer::drawText(const TextObject& t, const Affine& m, double alpha) {
    const double pxPerUnit = std::hypot(m.c, m.d);
    const double pixelSize = t.size() * pxPerUnit;
    if (!(pixelSize >= 0.5)) return;
    const SDL_Color color = tint(t.color, alpha);
    if (color.a == 0) return;
    const bool upright = std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 && m.a > 0 && m.d > 0 &&
                         std::abs(m.a - m.d) < 1e-6 * std::abs(m.d);
    const auto& lines = t.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double top = static_cast<double>(i) * t.lineHeight();
        // A text box shows the lines that start inside it.
        if (t.isBox() && i > 0 && top >= t.height()) break;
        const TextRasterizer::Line* line = m_texts.retain(t.font(), static_cast<int>(std::lround(pixelSize)), lines[i]);
        if (!line) continue;
        const double unitsPerTexel = t.size() / line->pixelSize;
        const Box local{0, top, line->w * unitsPerTexel, line->h * unitsPerTexel};
        if (upright && line->pixelSize == static_cast<int>(std::lround(pixelSize))) {
            const Point at = m.apply({0, top});
            SDL_SetTextureScaleMode(line->texture, SDL_ScaleModeNearest);
            const Affine snapped{1, 0, 0, 1, std::round(at.x), std::round(at.y)};
            drawQuad(line->texture, snapped, Box{0, 0, double(line->w), double(line->h)}, color);
        } else {
            SDL_SetTextureScaleMode(line->texture, SDL_ScaleModeLinear);
            drawQuad(line->texture, m, local, color);
        }
    }
}

// result = beneath * (1 - m) + (beneath with the group drawn) * m, over the pixels the mask
// covers; m is the mask image's opacity there, 0 outside it.
void SceneRenderer::drawMaskedGroup(const Group& g, const Affine& m, double alpha) {
    const GroupMask& mask = *g.mask;
    if (mask.asset.empty()) return;  // no mask to show through: nothing of the group shows
    const Box maskBox{mask.x - mask.w / 2, mask.y - mask.h / 2, mask.w, mask.h};
    const SDL_Rect area = intersect(pixelRect(m.mapBox(maskBox), m_width, m_height), m_clip);
    if (area.w <= 0 || area.h <= 0) return;  // off the output: kept, not decoded
    SDL_Texture* coverageImage = m_images->retainMask(mask.asset);
    if (!coverageImage) return;
    clearNow();  // what lies beneath is read

    if (m_maskDepth == m_maskTargets.size()) m_maskTargets.push_back({makeTarget(), makeTarget()});
    Targets targets = m_maskTargets[m_maskDepth];
    if (!targets.copy || !targets.coverage) return;
    SDL_Texture* beneath = m_target;
    const std::optional<SDL_Rect> outerClip = m_clip;
    m_clip = area;

    // 1. What lies beneath, with the group drawn over it.
    setTarget(targets.copy);
    if (beneath) {
        SDL_SetTextureBlendMode(beneath, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(m_renderer, beneath, &area, &area);
    } else {
        // Beneath is the output surface itself. The steps below add the copy back weighted
        // by its alpha, so it is made opaque first (a window's XRGB surface leaves the alpha
        // byte as SDL's own drawing left it, often 0).
        SDL_RenderFlush(m_renderer);
        const PixelRect pixels = outputPixels(area);
        for (int y = 0; y < pixels.h; ++y) {
            Uint32* row = pixels.row(y);
            for (int x = 0; x < pixels.w; ++x) row[x] |= 0xFF000000u;
        }
        SDL_UpdateTexture(targets.copy, &area, pixels.pixels, pixels.pitch);
    }
    ++m_maskDepth;
    drawChildren(g, m, alpha);
    --m_maskDepth;

    // 2. The mask's coverage as grey: white mask blended over black.
    setTarget(targets.coverage);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderFillRect(m_renderer, &area);
    drawQuad(coverageImage, m, maskBox, SDL_Color{255, 255, 255, 255});

    // 3. Group over beneath, times the coverage.
    setTarget(targets.copy);
    SDL_SetTextureBlendMode(targets.coverage, SDL_BLENDMODE_MOD);
    SDL_RenderCopy(m_renderer, targets.coverage, &area, &area);

    // 4. Beneath times (1 - coverage): the mask drawn in black, then the rest added.
    setTarget(beneath);
    drawQuad(coverageImage, m, maskBox, SDL_Color{0, 0, 0, 255});
    SDL_SetTextureBlendMode(targets.copy, SDL_BLENDMODE_ADD);
    SDL_RenderCopy(m_renderer, targets.copy, &area, &area);

    m_clip = outerClip;
    setTarget(beneath);
}

std::unique_ptr<SceneRenderer> makeWindowSceneRenderer(SDL_Renderer* renderer, const ContentMetrics& metrics,
                                                       TextMeasurer& measurer, SceneRenderer::Reporter report) {
    auto scene = std::make_unique<SceneRenderer>(renderer, metrics, measurer, std::move(report));
    scene->decodeInBackground(true);
    scene->blendOntoWindow(true);
    return scene;
}

}  // namespace vl
