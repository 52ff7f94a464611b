#include "menus/spine_menus.h"

// Placeholder until the menus are built: no menu bar, drop-down or tour yet; the first-run
// decision only selects C1 when the tour has been started before.

namespace vl {

void buildMenuBar(SpineState&) {}

void firstRunDecision(SpineState& state) {
    if (settingNumber(state.ctx.settings.readLiveValue(std::string("FirstPlay"))) == 1.0 && state.selectVertebra)
        state.selectVertebra("C1");
}

void buildDropDown(SpineState& state) {
    state.MenusGoAway = [] {};
}

void buildTour(SpineState&) {}

}  // namespace vl
