#include "app/app.h"
#include "app/splash_scene.h"
#include "clinics/clinic_list_scene.h"
#include "clinics/state_picker_scene.h"
#include "spine/spine_scene.h"

namespace vl {

void registerAppScenes(AppContext& context) {
    context.scenes.registerScene("SplashScreen", splashSceneFactory(context));
    context.scenes.registerScene("Spine", spineSceneFactory(context));
    context.scenes.registerScene(kStatePickerSceneName, statePickerSceneFactory(context));
    for (const ClinicState& state : clinicStates())
        context.scenes.registerScene(state.sceneName, clinicListSceneFactory(context, state));
}

}  // namespace vl
