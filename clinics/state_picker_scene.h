#pragma once
// The state picker, "RuduZUzodo_PickLocation": the first screen of the clinic finder. The
// user picks Illinois, Kentucky or Texas, each leading to its clinic list, or goes back to
// the spine chart.

#include "shell/app_context.h"

namespace vl {

inline constexpr const char* kStatePickerSceneName = "RuduZUzodo_PickLocation";

SceneFactory statePickerSceneFactory(AppContext& context);

}  // namespace vl
