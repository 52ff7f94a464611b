#pragma once
// The spine chart's menus, search lists, first-run tour and website overlay controls. The
// spine chart scene calls these while it builds itself, in this order, so that insertion
// order gives the layering:
//   1. background                      (spine/)
//   2. buildMenuBar(state)             menu bar image and touch rectangles, logo, help
//                                      button, copyright notice, overlay close button
//   3. SpineGroup, zoom images, dim layer, effect panel, symptom image   (spine/)
//   4. firstRunDecision(state)         FirstPlay 1: selectVertebra("C1") now (its new symptom
//                                      image lands beneath the drop-down and the tour);
//                                      FirstPlay 0: the tour is started by buildTour, once its
//                                      groups exist on top of everything
//   5. buildDropDown(state), buildTour(state)   drop-down menu (with both lists), tour layer
// Each inserts its objects directly into state.localGroup and fills in the operations it
// owns (state.MenusGoAway). The state must be owned by a shared pointer: every handler holds
// it weakly. selectVertebra, forceZoomOut and dimLayer must be set before step 4.

#include "spine/spine_state.h"

namespace vl {

void buildMenuBar(SpineState& state);
void firstRunDecision(SpineState& state);
void buildDropDown(SpineState& state);
void buildTour(SpineState& state);

}  // namespace vl
