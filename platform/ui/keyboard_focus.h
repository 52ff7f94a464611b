#pragma once
// Keyboard focus for every backend: the keys move a focus through the reachable controls and
// activate them as a finger would.
//
//   key (phase down)     effect
//   tab                  focus the next reachable control in reading order (the first when
//                        none is focused or the focused one is no longer reachable; after
//                        the last comes the first again)
//   shift+tab            the same backwards
//   return, enter, space activate the focused control: a tap at its probe point through the
//   keypad enter         runtime's normal dispatch (accessibility.h)
//   up, down             scroll the list the focused control lies in by kScrollStep; focus
//                        moves to the first row wholly in sight (the last, scrolling up)
//                        when its own row scrolled away or partly out of sight
//
// Controls are the objects with a role that takes focus (buttons, list items). The keys
// above are taken whenever they come, their "up" phase too, so none reaches the platform's
// default; every other key ("back") goes on to the app's listeners untouched. The focus
// is held weakly: an object that leaves the stage drops out of the order and shows no ring.
// Nothing is focused until the first tab, so a run that never uses the keyboard draws and
// behaves as before.

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/accessibility.h"

namespace vl {

class KeyboardFocus {
public:
    static constexpr double kScrollStep = 40;  // content units, about one row
    // A touch id of its own, so an activation never cuts into a finger or the mouse.
    static constexpr int kTouchId = 1000;

    // Registers its key listener on `runtime`, ahead of listeners added later.
    KeyboardFocus(Runtime& runtime, Box screen);
    ~KeyboardFocus();
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

    // The visible screen in content units, for a scene built for another window shape.
    void setScreen(Box screen) { m_screen = screen; }

    // The focused object while it is still reachable.
    std::optional<AccessibleObject> focused();
    // The box the renderer rings, when anything is focused and reachable.
    std::optional<Box> ringBox();

    // The same moves the keys make; each returns whether anything changed.
    bool next(bool backwards);
    bool activate();
    bool scroll(double dy);
    void clear();

    // Called whenever the focus moves or scrolling moved the picture (a redraw is due).
    std::function<void()> onChange;

private:
    bool onKey(const KeyEvent& event);
    void changed();

    Runtime& m_runtime;
    Box m_screen;
    ListenerId m_listener = 0;
    std::weak_ptr<DisplayObject> m_focus;
};

}  // namespace vl
