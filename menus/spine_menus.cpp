/*
 * Forwards the chart's build steps to the menu modules; the drop-down menu is built before the
 * search lists, which are skipped if their holders do not exist.
 */
#include "menus/spine_menus.h"

#include "menus/first_run_tour.h"
#include "menus/search_lists.h"
#include "menus/website_overlay.h"

namespace vl {

void buildMenuBar(MenusState& menus) {
    buildMenuBarControls(menus);
    buildOverlayCloseButton(menus);
}

void firstRunDecision(MenusState& menus) { firstRunCheck(menus); }

void buildDropDown(MenusState& menus) {
    buildDropDownMenu(menus);
    buildSearchLists(menus);
}

void buildTour(MenusState& menus) { buildTourGroup(menus); }

}  // namespace vl
