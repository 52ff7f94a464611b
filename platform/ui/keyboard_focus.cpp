/*
 * Turns key events into moves of a single weakly held focus and redraws after them. onKey picks
 * out the handled keys and hands each press to next, activate or scroll, which work on the control
 * list or the focused object. No list of controls is kept between calls: the reachable objects are
 * asked for again whenever they are needed, so the weak pointer is the only focus state to keep
 * right. Moves that take effect end in changed, which marks the redraw before it calls onChange.
 */
#include "platform/ui/keyboard_focus.h"

#include <algorithm>

namespace vl {

namespace {

bool isActivationKey(const std::string& k) {
    return k == "return" || k == "enter" || k == "space" || k == "keypad enter";
}

bool isScrollKey(const std::string& k) { return k == "up" || k == "down"; }

std::vector<AccessibleObject> controls(Runtime& runtime, const Box& screen) {
    auto all = reachableAccessibleObjects(runtime, screen);
    std::erase_if(all, [](const AccessibleObject& a) { return !takesKeyboardFocus(a.role); });
    return all;
}

// The nearest object at or above `o` that scrolls.
DisplayObject* scrollerOf(DisplayObject* o) {
    for (; o; o = o->parent())
        if (o->accessibleScroll) return o;
    return nullptr;
}

bool isInside(const DisplayObject* inner, const DisplayObject* outer) {
    for (; inner; inner = inner->parent())
        if (inner == outer) return true;
    return false;
}

// Whether nothing of the object is cut off by the screen or its list's window.
bool wholeInSight(const std::optional<AccessibleObject>& a) {
    if (!a) return false;
    // The box is compared with the object's full bounds, with half a unit of tolerance for
    // rounding: a row 40 high passes with 39.5 showing and fails with 39.
    const Box whole = a->object->contentBounds();
    return a->box.h >= whole.h - 0.5 && a->box.w >= whole.w - 0.5;
}

}  // namespace

KeyboardFocus::KeyboardFocus(Runtime& runtime, Box screen) : m_runtime(runtime), m_screen(screen) {
    m_listener = m_runtime.addKeyListener([this](const KeyEvent& e) { return onKey(e); });
}

// The listener captures this, so it must be gone before the object is, and the runtime must
// outlive both.
KeyboardFocus::~KeyboardFocus() { m_runtime.removeKeyListener(m_listener); }

std::optional<AccessibleObject> KeyboardFocus::focused() {
    auto o = m_focus.lock();
    if (!o) return std::nullopt;
    return reachableAccessibleObject(m_runtime, m_screen, *o);
}

std::optional<Box> KeyboardFocus::ringBox() {
    if (m_focus.expired()) return std::nullopt;
    if (auto f = focused()) return f->box;
    return std::nullopt;
}

void KeyboardFocus::changed() {
    m_runtime.markRedraw();  // the ring is drawn beside the tree, so its digest cannot see it
    if (onChange) onChange();
}

bool KeyboardFocus::next(bool backwards) {
    const auto items = controls(m_runtime, m_screen);
    if (items.empty()) {
        const bool had = !m_focus.expired();
        m_focus.reset();
        if (had) changed();
        return had;
    }
    const auto current = m_focus.lock();
    // With no live focus the pointer searched for is null and matches nothing, so the move starts
    // at the first item, or at the last when going backwards.
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& a) { return a.object == current.get(); });
    std::size_t i;
    if (it == items.end())
        i = backwards ? items.size() - 1 : 0;
    else {
        const std::size_t at = static_cast<std::size_t>(it - items.begin());
        // The size is added before subtracting because the index is unsigned: from 0 of 3 items,
        // backwards gives (0 + 3 - 1) % 3 = 2.
        i = backwards ? (at + items.size() - 1) % items.size() : (at + 1) % items.size();
    }
    m_focus = items[i].object->shared_from_this();
    changed();
    return true;
}

bool KeyboardFocus::activate() {
    const auto f = focused();
    if (!f) return false;
    // The object stays held while the tap runs: it may remove itself.
    const auto hold = f->object->shared_from_this();
    activateAccessibleObject(m_runtime, *f, kTouchId);
    changed();
    return true;
}

bool KeyboardFocus::scroll(double dy) {
    const auto current = m_focus.lock();
    DisplayObject* list = scrollerOf(current.get());
    if (!list) return false;
    const auto hold = list->shared_from_this();
    list->accessibleScroll(dy);
    if (!wholeInSight(focused())) {
        // Its row scrolled out of sight, or partly: the first row wholly in the list's window
        // on the side it went (the last when scrolling up).
        const auto items = controls(m_runtime, m_screen);
        const AccessibleObject* pick = nullptr;
        // Scrolling down keeps the first match, while a negative dy lets each later match replace
        // it: with rows 3, 4 and 5 wholly in sight, down picks 3 and up picks 5. Without a match
        // the focus stays where it was.
        for (const auto& a : items)
            if (isInside(a.object, list) && wholeInSight(a) && (!pick || dy < 0)) pick = &a;
        if (pick) m_focus = pick->object->shared_from_this();
    }
    changed();
    return true;
}

void KeyboardFocus::clear() {
    if (m_focus.expired()) return;
    m_focus.reset();
    changed();
}

bool KeyboardFocus::onKey(const KeyEvent& e) {
    const std::string& k = e.keyName;
    const bool known = k == "tab" || k == "shift+tab" || isActivationKey(k) || isScrollKey(k);
    if (!known) return false;
    // The release is consumed without acting, so one press makes one move.
    if (e.phase != "down") return true;
    if (k == "tab" || k == "shift+tab") {
        next(k == "shift+tab");
    } else if (isActivationKey(k)) {
        activate();
    } else {
        scroll(k == "up" ? -kScrollStep : kScrollStep);
    }
    return true;
}

}  // namespace vl
