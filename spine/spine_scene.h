#pragma once
// The spine chart scene, "Spine".

#include <memory>

#include "shell/app_context.h"
#include "spine/spine_state.h"

namespace vl {

SceneFactory spineSceneFactory(AppContext& context);

// The state of the chart scene that shows now in this context's run, or an empty pointer
// when none does (the scene was left or never opened). For tests and inspection: the scene
// itself never reads it.
std::weak_ptr<SpineState> liveSpineState(const AppContext& context);

// Selects a vertebra (the chart's `selectVertebra`): lights its glow, names it on the panel,
// shows its symptom image and collapses the panel. Returns false (not handled) when `id` is
// already selected, so that a tap on the selected vertebra passes on, or is no vertebra.
bool selectVertebra(SpineState& state, const std::string& id);

// Makes all 26 glows fully transparent.
void hideAllGlows(SpineState& state);

}  // namespace vl
