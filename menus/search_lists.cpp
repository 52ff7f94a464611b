/*
 * Builds the two search lists and turns a released row into a vertebra selection on the chart.
 * Both lists share one builder and one row renderer, and differ in their table, panel and release
 * handler. A release reaches its handler, which stores the row id in the state, closes the menus
 * and then has the stored id looked up in the table, so that the row's vertebra goes to the
 * chart's callback.
 */
#include "menus/search_lists.h"

#include <cmath>
#include <string>

#include "menus/menu_bar.h"

namespace vl {

namespace {

using ReleaseHandler = void (*)(MenusState&, const ListViewRowEvent&);

// The panel goes into the holder before the list, so the list draws above it. The panel is handed
// back through the reference and the list as the return value.
std::shared_ptr<ListView> buildList(MenusState& state, Group& holder, const std::vector<SearchRow>& table,
                                    double panelY, std::shared_ptr<ImageObject>& panel, ReleaseHandler release) {
    Runtime& rt = state.ctx.runtime;
    panel = rt.newImage(&holder, "menu_LargeList.png", 197, 401);
    panel->x = 435;
    panel->y = panelY;

    ListViewOptions o;
    o.data = rowTexts(table);
    o.left = kSearchListLeft;
    o.top = kSearchListTop;
    o.width = kSearchRowWidth;
    // Scrolled to its end, the list's bottom edge lies at the visible height minus the bottom
    // margin, in the holder's coordinates.
    o.height = state.ctx.metrics.visibleHeight - kSearchListTop;
    o.bottom = kSearchListBottom;
    o.rowWidth = kSearchRowWidth;
    o.rowHeight = kSearchRowHeight;
    o.rowImage = "listItemBg.png";
    o.onRowRender = renderSearchRow;
    // The state owns the list and the list keeps this handler, so a shared pointer here would form
    // a cycle and neither would be freed.
    std::weak_ptr<MenusState> weak = state.weak_from_this();
    o.onRowRelease = [weak, release](const ListViewRowEvent& event) {
        if (auto s = weak.lock()) release(*s, event);
    };
    return ListView::create(rt, &holder, std::move(o));
}

// Does nothing while no row id is stored or when the table lacks the id. A null firstRowLine means
// nothing is logged; otherwise it is logged for row 1 alone.
void choose(MenusState& state, const std::vector<SearchRow>& table, std::optional<int> id, const char* firstRowLine) {
    if (!id) return;
    const SearchRow* row = findSearchRow(table, *id);
    if (!row) return;
    if (firstRowLine && *id == 1) state.ctx.console.log(firstRowLine);
    if (state.chart.selectVertebra) state.chart.selectVertebra(std::string(row->vertebra));
}

}  // namespace

// The label starts kSearchLabelStart left of the row's origin: inside the list panel and clear
// of the drop-down's right edge (its chevrons), with room for the longest row text before the
// row's own chevron.
void renderSearchRow(const ListViewRowContext& row) {
    auto label = row.runtime.newText(&row.group, row.text, 0, 0, kSystemFont, 16);
    label->color = Color{255, 255, 255, 255};
    // For a label 80 wide the centre goes to 40 - 38 = 2, which puts the left edge at -38.
    label->x = std::floor(label->width() / 2) - kSearchLabelStart;
    label->y = 15;
}

void buildSearchLists(MenusState& m) {
    if (!m.symptomHolder || !m.bodyPartHolder) return;
    m.symptomList = buildList(m, *m.symptomHolder, symptomTable(), 290, m.SymptomsListed, listButtonRelease);
    m.SymptomsListed->name = "SymptomsListed";
    m.bodyPartList = buildList(m, *m.bodyPartHolder, bodyPartTable(), 268, m.bodyPartPanel, listButtonRelease4);
    m.symptomList->view()->accessibleName = "Symptoms";
    m.bodyPartList->view()->accessibleName = "Body parts";
    m.symptomHolder->alpha = 0;
    m.bodyPartHolder->alpha = 0;
}

void listButtonRelease4(MenusState& state, const ListViewRowEvent& event) {
    const int id = event.target.id;
    state.ctx.console.log("This is self.id " + std::to_string(id));
    // Stored first, because gotoBodyPart takes no id and reads it from the state.
    state.lastBodyPartRow = id;
    MenusGoAway(state);
    gotoBodyPart(state);
}

void gotoBodyPart(MenusState& state) { choose(state, bodyPartTable(), state.lastBodyPartRow, "L2_Selected"); }

void listButtonRelease(MenusState& state, const ListViewRowEvent& event) {
    const int id = event.target.id;
    state.ctx.console.log("This is self.id " + std::to_string(id));
    state.lastSymptomRow = id;
    MenusGoAway(state);
    gotoSymptom(state);
}

void gotoSymptom(MenusState& state) { choose(state, symptomTable(), state.lastSymptomRow, nullptr); }

}  // namespace vl
