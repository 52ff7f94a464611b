/*
 * Turns the current scene into link text, and takes link text back by leaving it in the shared
 * context's `openingLink` for the chart to pick up.
 */
#include "app/shown_place.h"

#include "menus/menus_state.h"
#include "shell/app_link.h"
#include "spine/spine_scene.h"
#include "spine/spine_state.h"

namespace vl {

std::optional<std::string> linkOfWhatShows(AppHost& host) {
    const std::string& scene = host.scenes().currentName();
    if (scene == "Spine") {
        // The locked pointer keeps the chart's state alive while its selection is read; an expired
        // one gives no link.
        const auto chart = liveSpineState(host.context()).lock();
        if (!chart || !chart->currentSelection) return std::nullopt;
        return formatAppLink({AppLink::Kind::Vertebra, *chart->currentSelection});
    }
    if (scene == "RuduZUzodo_PickLocation") return formatAppLink({AppLink::Kind::StatePicker, ""});
    if (const auto state = stateOfClinicListScene(scene)) return formatAppLink({AppLink::Kind::ClinicList, *state});
    return std::nullopt;
}

void openLinkNow(AppHost& host, const std::string& link) {
    AppContext& ctx = host.context();
    // Stored before any branch, because `atRest` and `openScene` are not passed the link. With no
    // scene yet or on the splash, storing it is all that happens.
    ctx.openingLink = link;
    const std::string& scene = host.scenes().currentName();
    if (scene == "Spine") {
        const auto chart = liveSpineState(ctx).lock();
        // Before its first selection the chart is not at rest yet (its tour runs): it opens
        // the link itself when it is.
        if (chart && chart->currentSelection && chart->menus && chart->menus->chart.atRest)
            chart->menus->chart.atRest();
    } else if (!scene.empty() && scene != "SplashScreen") {
        host.scenes().openScene("Spine");
    }
}

}  // namespace vl
