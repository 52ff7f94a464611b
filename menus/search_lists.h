#pragma once
// The drop-down's two search lists, by body part and by symptom. Each is a list view of its
// table's row texts in its holder, above a tall panel image; a row pressed closes the menus
// and selects the row's vertebra on the chart. Each list keeps its own scroll position for
// as long as the scene lives.

#include "menus/menus_state.h"
#include "menus/search_tables.h"

namespace vl {

// A row's background, listItemBg.png, at its own size: the rows' size.
inline constexpr double kSearchRowWidth = 140;
inline constexpr double kSearchRowHeight = 30;
// The list's resting position in its holder and the margin kept below its last row.
inline constexpr double kSearchListLeft = 390;
inline constexpr double kSearchListTop = 100;
inline constexpr double kSearchListBottom = 0;
inline constexpr double kSearchLabelStart = 38;  // a row label's left edge, left of the row's origin
// The platform's system font (see the text measurer).
inline constexpr const char* kSystemFont = "SystemFont";

// Builds the symptom list into the symptom holder, then the body-part list into the
// body-part holder; every row is made now.
void buildSearchLists(MenusState& state);

// The row renderer: the row text in the system font, size 16, white, its centre at
// x = floor(width / 2) - 55 and y = 15 from the row's origin.
void renderSearchRow(const ListViewRowContext& row);

// Release handlers of the body-part and symptom lists, and the lookups they run.
void listButtonRelease4(MenusState& state, const ListViewRowEvent& event);
void gotoBodyPart(MenusState& state);
void listButtonRelease(MenusState& state, const ListViewRowEvent& event);
void gotoSymptom(MenusState& state);

}  // namespace vl
