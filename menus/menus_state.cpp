#include "menus/menus_state.h"

namespace vl {

MenusState& menusOf(SpineState& state) {
    if (!state.menus) state.menus = std::make_shared<MenusState>();
    return *state.menus;
}

TapHandler tapAction(SpineState& state, std::function<bool(SpineState&)> action) {
    std::weak_ptr<SpineState> weak = state.weak_from_this();
    return [weak, action = std::move(action)](const TapEvent&) {
        // Held for the whole call: an action may leave the scene (which drops the state).
        auto s = weak.lock();
        return s ? action(*s) : true;
    };
}

TouchHandler touchAction(SpineState& state, std::function<bool(SpineState&, const TouchEvent&)> action) {
    std::weak_ptr<SpineState> weak = state.weak_from_this();
    return [weak, action = std::move(action)](const TouchEvent& event) {
        auto s = weak.lock();
        return s ? action(*s, event) : true;
    };
}

}  // namespace vl
