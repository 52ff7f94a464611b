/*
 * A release of the back key is recorded by one listener and acted on by the other, through a state
 * that start() makes anew and both listeners hold weakly. Calling start() again first stops the
 * old pair, so one pair is registered at a time.
 */
#include "clinics/back_key_return.h"

namespace vl {

void BackKeyReturn::start(Runtime& runtime, std::function<void()> onBack) {
    stop();
    m_runtime = &runtime;
    m_state = std::make_shared<State>();
    m_state->onBack = std::move(onBack);
    std::weak_ptr<State> weak = m_state;
    m_keyListener = runtime.addKeyListener([weak](const KeyEvent& event) {
        if (auto state = weak.lock(); state && event.keyName == "back" && event.phase == "up") state->pending = true;
        return true;
    });
    m_frameListener = runtime.addFrameListener([weak](const FrameEvent&) {
        auto state = weak.lock();
        if (!state || !state->pending) return;
        state->pending = false;
        // Held by a copy: the callback usually leaves the scene, whose clean-up calls stop().
        auto onBack = state->onBack;
        if (onBack) onBack();
    });
}

void BackKeyReturn::stop() {
    // Null before start() and after stop(), so a repeated stop() removes nothing twice.
    if (m_runtime) {
        m_runtime->removeKeyListener(m_keyListener);
        m_runtime->removeFrameListener(m_frameListener);
    }
    if (m_state) m_state->pending = false;
    m_state.reset();
    m_runtime = nullptr;
}

}  // namespace vl
