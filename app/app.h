#pragma once
// The start-up module and the system-event handler.
//
// Start-up, once, before any scene exists:
//   1. hide the status bar;
//   2. the content metrics are already fixed (the host computed them from the screen);
//   3. applyDefaults: FirstPlay "0", AppResumes "SplashScreen", DirectionStep "Step0",
//      whatDevice the operating system's name;
//   4. loadSettings (the saved file overrides the defaults key by key);
//   5. saveSettings (on a first start this creates data.txt);
//   6. from now on system events are handled.
// System events:
//   start    100 ms later, openScene("SplashScreen")
//   resume   loadSettings at once; 100 ms later openScene(AppResumes as read then)
//   suspend, exit: nothing (every change of a setting is saved when it is made)

#include "shell/app_context.h"

namespace vl {

enum class SystemEvent { Start, Resume, Suspend, Exit };

class App {
public:
    explicit App(AppContext& context);
    // Registers every scene and runs the start-up steps.
    void startUp();
    void systemEvent(SystemEvent event);
    bool started() const { return m_started; }

private:
    AppContext& m_ctx;
    bool m_started = false;
};

// Registers the app's scenes with the scene manager.
void registerAppScenes(AppContext& context);

}  // namespace vl
