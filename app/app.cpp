#include "app/app.h"

namespace vl {

App::App(AppContext& context) : m_ctx(context) {}

void App::startUp() {
    registerAppScenes(m_ctx);
    m_ctx.device.setStatusBarHidden(true);
    m_ctx.settings.applyDefaults({{std::string("FirstPlay"), std::string("0")},
                                  {std::string("AppResumes"), std::string("SplashScreen")},
                                  {std::string("DirectionStep"), std::string("Step0")},
                                  {std::string("whatDevice"), m_ctx.device.osName()}});
    m_ctx.settings.loadSettings();
    m_ctx.settings.saveSettings();
    m_started = true;
}

void App::systemEvent(SystemEvent event) {
    if (!m_started) return;
    AppContext& ctx = m_ctx;
    switch (event) {
        case SystemEvent::Start:
            // Where the host has already shown the splash picture itself (the browser's page,
            // while the app's code loaded), the splash is on screen: the scene takes it over at
            // once and its time runs from that paint (see splash_scene.cpp).
            ctx.runtime.after(ctx.splashShownBeforeStart > 0 ? 0 : 100,
                              [&ctx] { ctx.scenes.openScene("SplashScreen"); });
            break;
        case SystemEvent::Resume:
            ctx.settings.loadSettings();
            ctx.runtime.after(100, [&ctx] {
                // AppResumes always holds a scene name; anything else (a damaged file) is not a
                // scene and the manager refuses it with a console line.
                const auto value = ctx.settings.readLiveValue(std::string("AppResumes"));
                if (auto name = settingText(value))
                    ctx.scenes.openScene(*name);
                else
                    ctx.console.log("resume: AppResumes holds no scene name");
            });
            break;
        case SystemEvent::Suspend:
        case SystemEvent::Exit: break;
    }
}

}  // namespace vl
