#include "clinics/state_picker_scene.h"

#include "clinics/back_key_return.h"
#include "clinics/finder_screen.h"

namespace vl {

namespace {

// Display, bottom to top: the finder's furniture (finder_screen.h), the three state buttons
// (106 x 28, scaled 1.3, 140 apart on the content centre's line) and the prompt above them.
//
// Reactions:
//   Find_IL.png       openScene("RuduZUzodo") at once
//   Find_KY.png       openScene("RuduZUzodo-KY") 100 ms after the tap
//   Find_TX.png       openScene("RuduZUzodo-TX") 100 ms after the tap
//   back control      activity indicator on, openScene("Spine") 100 ms later
//   back key          on the next frame: web overlay cancelled, indicator on, Spine at once
// Every tap schedules its own request and nothing guards against a second one: a request
// for the scene already shown is ignored by the scene manager. Timers are not cancelled
// when the picker is left.
class StatePickerScene final : public SceneModule {
public:
    explicit StatePickerScene(AppContext& ctx) : m_ctx(ctx) { recordSceneForResume(ctx, kStatePickerSceneName); }

    std::shared_ptr<Group> create() override {
        AppContext& ctx = m_ctx;
        Runtime& rt = ctx.runtime;
        const ContentMetrics& m = ctx.metrics;
        auto group = rt.newGroup(nullptr);

        FinderScreen screen = buildFinderScreen(ctx, *group);
        screen.backControl->addTapListener([&ctx](const TapEvent&) {
            ctx.device.setActivityIndicator(true);
            ctx.runtime.after(100, [&ctx] { ctx.scenes.openScene("Spine"); });
            return true;
        });

        struct Choice {
            const char* name;
            const char* asset;
            double dx;
            const char* scene;
            double delay;  // ms; 0 asks at once
        };
        static constexpr Choice kChoices[] = {
            {"Illinois", "Find_IL.png", -140, "RuduZUzodo", 0},
            {"Kentucky", "Find_KY.png", 0, "RuduZUzodo-KY", 100},
            {"Texas", "Find_TX.png", 140, "RuduZUzodo-TX", 100},
        };
        for (const Choice& choice : kChoices) {
            auto button = rt.newImage(group.get(), choice.asset, 106, 28);
            button->x = m.midX + choice.dx;
            button->y = m.midY;
            button->xScale = button->yScale = 1.3;
            button->role = Role::Button;
            button->accessibleName = choice.name;
            button->addTapListener([&ctx, choice](const TapEvent&) {
                const std::string scene = choice.scene;
                if (choice.delay <= 0)
                    ctx.scenes.openScene(scene);
                else
                    ctx.runtime.after(choice.delay, [&ctx, scene] { ctx.scenes.openScene(scene); });
                return true;
            });
        }

        // One line, centred on midX, its top at midY - 70.
        auto prompt = rt.newText(group.get(), "Pick your state to find a location near you.", 0, m.midY - 70,
                                 "Helvetica-Bold", 16);
        prompt->color = kFinderOrange;
        prompt->x = m.midX;
        prompt->role = Role::Heading;
        prompt->accessibleName = prompt->text();

        m_backKey.start(rt, [&ctx] {
            ctx.device.cancelWebOverlay();
            ctx.device.setActivityIndicator(true);
            ctx.scenes.openScene("Spine");
        });
        ctx.device.setActivityIndicator(false);
        return group;
    }

    bool hasClean() const override { return true; }
    void clean() override { m_backKey.stop(); }

private:
    AppContext& m_ctx;
    BackKeyReturn m_backKey;
};

}  // namespace

SceneFactory statePickerSceneFactory(AppContext& context) {
    return [&context] { return std::make_shared<StatePickerScene>(context); };
}

}  // namespace vl
