#pragma once
// The first-run guided tour: a half-dark layer over the chart and a callout that points at
// one control after another; every tap anywhere shows the next step. The tour's progress is
// the saved DirectionStep, the name of the step the next tap shows; FirstPlay says whether a
// tour has ever started.
//
//   DirectionStep   the next tap shows                               then saved
//   "Step0"         the welcome (first run only)                     "Step1"
//   "Step1"         large callout at the spine                       "Step2"
//   "Step2"-"Step5" small callout: zoom button, zoom regions,        "Step3"-"Step6"
//                   symptom image, panel tab
//   "Step6"         large callout at the menu button                 "Step7"
//   "Step7"         the end: layer cleared, C1 selected              "Step8"
//   "Step8"         nothing: no tour on screen
//
// The help button saves "Step1" and builds a new tour at once, so a restart never shows the
// welcome. Earlier tours' objects stay, hidden, and their cleared layers take nothing.

#include "menus/menus_state.h"

namespace vl {

// Makes the tour group, with its callout group, on top of the root group. Starts the tour
// when the first-run check found a first run.
void buildTourGroup(MenusState& state);

// The first-run check, run once while the chart is built, after the settings were reloaded
// and saved: FirstPlay 0 starts the tour (FirstPlay := "1"), 1 selects C1, anything else is
// written to the console.
void firstRunCheck(MenusState& state);

// Builds one tour: a new tour layer on top of the tour group and a new set of callout
// objects; shows no step (the caller runs GoToStep at once). Reports handled.
bool RunDirections(MenusState& state);
// Shows the step that the saved DirectionStep names and saves the next one; the tour
// layer's tap handler. Reports handled, also when the saved value names no step.
bool GoToStep(MenusState& state);

}  // namespace vl
