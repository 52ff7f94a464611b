#pragma once
// The spine chart scene, "Spine".

#include "app/app_context.h"

namespace vl {

SceneFactory spineSceneFactory(AppContext& context);

}  // namespace vl
