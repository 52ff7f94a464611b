#pragma once
// The spine chart's menus, search lists, first-run tour and website overlay controls: what
// the chart (spine/) calls. The chart makes one MenusState over its root group and calls
// these while it builds itself, in this order, so that insertion order gives the layering:
//   1. background                      (spine/)
//   2. buildMenuBar(menus)             menu bar image and touch rectangles, logo, help
//                                      button, copyright notice, overlay close button
//   3. SpineGroup, zoom images, dim layer, effect panel, symptom image   (spine/)
//   4. firstRunDecision(menus)         FirstPlay 1: chart.selectVertebra("C1") now (its new
//                                      symptom image lands beneath the drop-down and the
//                                      tour); FirstPlay 0: the tour is started by buildTour,
//                                      once its groups exist on top of everything
//   5. buildDropDown(menus), buildTour(menus)   drop-down menu (with both lists), tour layer
// Each inserts its objects directly into the root group. The state must be owned by a shared
// pointer: every handler holds it weakly. The chart fills in menus.chart (selectVertebra,
// forceZoomOut, dimLayer) before step 4. MenusGoAway(menus) closes every menu.

#include "menus/menu_bar.h"
#include "menus/menus_state.h"

namespace vl {

void buildMenuBar(MenusState& menus);
void firstRunDecision(MenusState& menus);
void buildDropDown(MenusState& menus);
void buildTour(MenusState& menus);

}  // namespace vl
