#pragma once
// The page's semantics layer: one DOM element per reachable accessible object
// (platform/core/accessibility.h), kept over the canvas where the object is drawn, so that a
// screen reader lists what the canvas shows and its touch exploration finds each control in
// place. The elements are transparent but not hidden from assistive technology; the page's
// half is platform/web/js/library_semantics.js.
//
// What goes to the page: for each entry its object's id, role, name, box in canvas pixels and
// the entry it lies in (the nearest list or dialog above it, so rows sit inside their list);
// and which one has the keyboard's focus, so the page's focus follows the ring. It is sent
// only when it differs from what the page has, and looked at only when a frame was drawn.
//
// Activating an element (a screen reader's click) comes back as the object's id and is a tap
// at its probe point through the runtime's normal dispatch, as the keyboard's Enter is; an id
// that is no longer reachable does nothing.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/accessibility.h"
#include "platform/core/runtime.h"
#include "platform/render/view_mapping.h"
#include "platform/ui/keyboard_focus.h"

namespace vl::web {

class Semantics {
public:
    // A touch id of its own, apart from fingers and the keyboard's.
    static constexpr int kTouchId = 1001;

    // What is reachable is looked for in `runtime`'s tree within the visible part of the
    // screen, `visibleScreen()` in content units (it changes with the screen); `keyboard` has
    // the focus. `wake` restarts the page's frame loop after an activation.
    Semantics(Runtime& runtime, KeyboardFocus& keyboard, std::function<Box()> visibleScreen,
              std::function<void()> wake);
    ~Semantics();
    Semantics(const Semantics&) = delete;
    Semantics& operator=(const Semantics&) = delete;

    // Brings the page's elements up to what is reachable now, mapped by `mapping`.
    void sync(const ViewMapping& mapping);
    // The element of object `id` was activated; false when it is not reachable now.
    bool activate(std::uint64_t id);

    // The page's live region says `text`.
    static void announce(const std::string& text);
    // The page's alert dialog has been shown: it is announced and takes the keyboard focus.
    static void alertShown(const std::string& title, const std::string& message);

private:
    // What sync sends for the list as it stands.
    std::string describe(const ViewMapping& mapping);

    Runtime& m_runtime;
    KeyboardFocus& m_keyboard;
    std::function<Box()> m_visibleScreen;
    std::function<void()> m_wake;
    std::string m_sent;
};

}  // namespace vl::web
