#include "spine/spine_scene.h"

namespace vl {

namespace {

// Stand-in for the spine chart until the chart itself is built: it records itself for resume
// (loadSettings, AppResumes := "Spine", saveSettings) when it opens, shows the background, and
// hides the activity indicator 100 ms after it is built. Nothing more.
class SpineScene final : public SceneModule {
public:
    explicit SpineScene(AppContext& ctx) : m_ctx(ctx) {
        m_ctx.settings.loadSettings();
        m_ctx.settings.setSetting(std::string("AppResumes"), std::string("Spine"));
        m_ctx.settings.saveSettings();
    }

    std::shared_ptr<Group> create() override {
        auto group = m_ctx.runtime.newGroup(nullptr);
        auto bg = m_ctx.runtime.newImage(group.get(), "BG.png", 610, 420);
        bg->x = m_ctx.metrics.midX;
        bg->y = m_ctx.metrics.midY;
        AppContext& ctx = m_ctx;
        ctx.runtime.after(100, [&ctx] { ctx.device.setActivityIndicator(false); });
        return group;
    }

private:
    AppContext& m_ctx;
};

}  // namespace

SceneFactory spineSceneFactory(AppContext& context) {
    return [&context] { return std::make_shared<SpineScene>(context); };
}

}  // namespace vl
