#include "app/splash_scene.h"

#include <algorithm>
#include <utility>

namespace vl {

namespace {

// The splash image grows in from the content centre; 2000 ms after the scene was built the
// activity indicator comes up, and 100 ms later the spine chart is asked for. Where the host
// already painted the picture before the app started (the browser's page), the image shows at
// its full size at once and both times count from that paint, as if the scene had opened then:
// the indicator 2000 ms and the chart 2100 ms after it, each at once when that time has passed
// before the app could start (a slow first download), so the splash lasts as long in all and
// the chart is not held back further.
// The splash reacts to no touch, has no clean-up hook and does not record itself for resume.
class SplashScene final : public SceneModule {
public:
    static constexpr double kHoldMs = 2000;
    static constexpr double kIndicatorMs = 100;

    explicit SplashScene(AppContext& ctx) : m_ctx(ctx) {}

    std::shared_ptr<Group> create() override {
        auto group = m_ctx.runtime.newGroup(nullptr);
        auto image = m_ctx.runtime.newImage(group.get(), "SplashScreen.png", 610, 420);
        image->x = m_ctx.metrics.midX;
        image->y = m_ctx.metrics.midY;
        // Grows to the size that covers the visible screen (the artwork's own size up to 16:9).
        const double cover = coverScale(m_ctx.metrics, 610, 420);
        double hold = kHoldMs;
        double indicator = kIndicatorMs;
        // Only the first splash after the start follows the host's picture (a resume later
        // shows the scene afresh).
        const double shownBefore = std::exchange(m_ctx.splashShownBeforeStart, 0.0);
        if (shownBefore > 0) {
            // The host has shown this picture at this size since before the app started: it
            // stays as it is, and the time it has shown (before the start and since) counts.
            image->xScale = image->yScale = cover;
            const double shown = shownBefore + m_ctx.runtime.now();
            hold = std::max(0.0, kHoldMs - shown);
            indicator = std::max(0.0, kHoldMs + kIndicatorMs - shown - hold);
        } else {
            image->alpha = 0;
            image->xScale = image->yScale = 0.1;
            m_ctx.runtime.tween(
                image, {.duration = 400, .easing = Easing::InOutQuad, .alpha = 1.0, .xScale = cover, .yScale = cover});
        }
        AppContext& ctx = m_ctx;
        ctx.runtime.after(hold, [&ctx, indicator] {
            // The indicator covers the chart's build; the chart hides it once built. When a
            // resume has already brought the chart up, the request below is ignored and nothing
            // would ever hide the indicator, so it is not shown then.
            if (lowerAscii(ctx.scenes.currentName()) != "spine") ctx.device.setActivityIndicator(true);
            ctx.runtime.after(indicator, [&ctx] { ctx.scenes.openScene("Spine"); });
        });
        return group;
    }

private:
    AppContext& m_ctx;
};

}  // namespace

SceneFactory splashSceneFactory(AppContext& context) {
    return [&context] { return std::make_shared<SplashScene>(context); };
}

}  // namespace vl
