#include "menus/spine_menus.h"

#include "menus/first_run_tour.h"
#include "menus/menu_bar.h"
#include "menus/search_lists.h"
#include "menus/website_overlay.h"

namespace vl {

void buildMenuBar(SpineState& state) {
    menusOf(state);
    // The symptom image and the search lists call it; it holds the state weakly.
    std::weak_ptr<SpineState> weak = state.weak_from_this();
    state.MenusGoAway = [weak] {
        if (auto s = weak.lock()) MenusGoAway(*s);
    };
    buildMenuBarControls(state);
    buildOverlayCloseButton(state);
}

void firstRunDecision(SpineState& state) { firstRunCheck(state); }

void buildDropDown(SpineState& state) {
    buildDropDownMenu(state);
    buildSearchLists(state);
}

void buildTour(SpineState& state) { buildTourGroup(state); }

}  // namespace vl
