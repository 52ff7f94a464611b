#include "app/app.h"
#include "app/splash_scene.h"
#include "spine/spine_scene.h"

namespace vl {

void registerAppScenes(AppContext& context) {
    context.scenes.registerScene("SplashScreen", splashSceneFactory(context));
    context.scenes.registerScene("Spine", spineSceneFactory(context));
}

}  // namespace vl
