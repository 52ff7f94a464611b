#pragma once
// The menu bar along the top-left edge of the spine chart, the help button, the logo, the
// maker's notice, and the drop-down menu that the bar's menu button opens.
//
//   drop-down   event                          effect                                next
//   closed      tap on the menu button         dim layer and drop-down fade in over  open
//                                              200 ms, spine back to the overview
//   open        tap on an entry                that entry's list shows, the other    open
//                                              hides, at once
//   open        MenusGoAway (a row chosen,     dim layer and drop-down fade out over closed
//               the symptom image enlarged)    200 ms, both lists hidden at once
//
// While the menu is open the dim layer lies just beneath the drop-down and absorbs every
// touch and tap, so only the entries and the rows of the visible list respond. While it is
// closed the drop-down is transparent and takes nothing, so the clinic-finder item under
// the body-part entry stays usable.

#include "menus/menus_state.h"

namespace vl {

// Placement of the controls (content units, relative to the visible screen's edges).
inline constexpr double kMenuFadeMs = 200;
inline constexpr double kDimShownAlpha = 0.7;

// Makes, in this order on top of the root group: the menu bar image, the menu button and
// clinic-finder hit areas, the logo button, the help button and the copyright notice, and
// attaches their taps.
void buildMenuBarControls(MenusState& state);
// Makes the hidden drop-down on top of the root group, with its background, both holders
// (their lists made by buildSearchLists) and both entries.
void buildDropDownMenu(MenusState& state);

// The menu button's tap: opens the drop-down when it is closed, closes it when open.
bool menudropDownList(MenusState& state);
// Closes every menu: any web overlay, the dim layer, the drop-down and both lists.
void MenusGoAway(MenusState& state);
// The clinic-finder item's tap: leaves the chart for the state picker.
bool FindChiroList(MenusState& state);
// The help button's tap: runs the tour again from its first pointing step.
bool AppHintsGo(MenusState& state);
// The entries' taps: show one list and hide the other, at once.
bool showBodyPartList(MenusState& state);
bool showSymptomList(MenusState& state);

}  // namespace vl
