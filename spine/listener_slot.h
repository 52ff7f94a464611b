#pragma once
// A handler that is attached to one object at most once. The chart attaches some handlers
// from several places (the start-up attach and a selection's delayed attach of the symptom
// image's tap; a second enlarge tap), and attaching the same handler twice must not stack a
// second copy, or a later detach would leave one behind. Detaching when nothing is attached
// does nothing.

#include <memory>

#include "platform/core/display_object.h"

namespace vl {

class ListenerSlot {
public:
    ListenerSlot() = default;
    ListenerSlot(const ListenerSlot&) = delete;
    ListenerSlot& operator=(const ListenerSlot&) = delete;

    bool attachedTo(const DisplayObject* object) const {
        auto held = m_object.lock();
        return object && held.get() == object;
    }
    bool attached() const { return !m_object.expired(); }

    // Attaches the handler(s) to `object` unless they are already attached to it; attached
    // to another object, they move. Either handler may be empty.
    void attach(const std::shared_ptr<DisplayObject>& object, TouchHandler touch, TapHandler tap) {
        if (!object || attachedTo(object.get())) return;
        detach();
        m_object = object;
        if (touch) m_touchId = object->addTouchListener(std::move(touch));
        if (tap) m_tapId = object->addTapListener(std::move(tap));
    }

    void detach() {
        if (auto object = m_object.lock()) {
            if (m_touchId) object->removeListener(m_touchId);
            if (m_tapId) object->removeListener(m_tapId);
        }
        m_object.reset();
        m_touchId = 0;
        m_tapId = 0;
    }

private:
    std::weak_ptr<DisplayObject> m_object;
    ListenerId m_touchId = 0;
    ListenerId m_tapId = 0;
};

}  // namespace vl
