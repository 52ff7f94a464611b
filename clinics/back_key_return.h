#pragma once
// The hardware back key on the clinic-finder scenes.
//
// While such a scene shows, its key listener takes every key event, of any key, and reports
// it handled, so the platform's own key action (leaving the app) never runs there. The
// release ("up") of the key named "back" only sets a pending flag: a scene change is never
// made from inside a key event. The scene's frame listener looks at the flag on every frame
// and, when it is set, clears it and runs the scene's way back to the spine chart.
//
//   event                 flag      effect
//   key "back" "up"       set       none yet
//   any other key event   as is     none (handled, so no platform default)
//   frame, flag set       cleared   onBack()
//   frame, flag clear     clear     none
//   stop()                cleared   both listeners removed
//
// The listeners reach the flag and the callback through a weak pointer only, so they do
// nothing once this object is gone.

#include <functional>
#include <memory>

#include "platform/core/runtime.h"

namespace vl {

class BackKeyReturn {
public:
    BackKeyReturn() = default;
    BackKeyReturn(const BackKeyReturn&) = delete;
    BackKeyReturn& operator=(const BackKeyReturn&) = delete;

    // Registers the key and the frame listener. `onBack` runs from the frame listener.
    void start(Runtime& runtime, std::function<void()> onBack);
    // Removes both listeners and clears the flag (the scene's clean-up hook calls it).
    void stop();
    bool pending() const { return m_state && m_state->pending; }

private:
    struct State {
        bool pending = false;
        std::function<void()> onBack;
    };
    Runtime* m_runtime = nullptr;
    std::shared_ptr<State> m_state;
    ListenerId m_keyListener = 0;
    ListenerId m_frameListener = 0;
};

}  // namespace vl
