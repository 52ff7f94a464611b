#pragma once
// The splash: the first scene, shown for two seconds before the spine chart.

#include "shell/app_context.h"

namespace vl {

SceneFactory splashSceneFactory(AppContext& context);

}  // namespace vl
