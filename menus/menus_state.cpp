#include "menus/menus_state.h"

namespace vl {

TapHandler tapAction(MenusState& state, std::function<bool(MenusState&)> action) {
    std::weak_ptr<MenusState> weak = state.weak_from_this();
    return [weak, action = std::move(action)](const TapEvent&) {
        // Held for the whole call: an action may leave the scene (which drops the state).
        auto s = weak.lock();
        return s ? action(*s) : true;
    };
}

TouchHandler touchAction(MenusState& state, std::function<bool(MenusState&, const TouchEvent&)> action) {
    std::weak_ptr<MenusState> weak = state.weak_from_this();
    return [weak, action = std::move(action)](const TouchEvent& event) {
        auto s = weak.lock();
        return s ? action(*s, event) : true;
    };
}

}  // namespace vl
