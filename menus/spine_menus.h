#pragma once
// The spine chart's menus, search lists, first-run tour and website overlay controls. The
// spine chart scene calls these while it builds itself, in this order, so that insertion
// order gives the layering:
//   1. background                      (spine/)
//   2. buildMenuBar(state)             menu bar image and touch rectangles, logo, help
//                                      button, copyright notice, overlay close button
//   3. SpineGroup, zoom images, dim layer, effect panel, symptom image   (spine/)
//   4. firstRunDecision(state)         FirstPlay 0: the tour starts; 1: selectVertebra("C1")
//   5. buildDropDown(state), buildTour(state)   drop-down menu (with both lists), tour layer
// Each inserts its objects directly into state.localGroup and fills in the operations it
// owns (MenusGoAway, ...).

#include "spine/spine_state.h"

namespace vl {

void buildMenuBar(SpineState& state);
void firstRunDecision(SpineState& state);
void buildDropDown(SpineState& state);
void buildTour(SpineState& state);

}  // namespace vl
