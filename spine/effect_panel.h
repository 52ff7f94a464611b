#pragma once
// The effect panel: the tab on the left edge of the spine chart that names the selected
// vertebra and its region. Touched or tapped it slides out, grows and shows the vertebra's
// explanation; touched again it slides back. It also owns the chart's dim layer, the
// full-screen shade that the panel, the symptom image and the drop-down menu share.
//
// Panel state (SpineState::panelState), every change 600 ms after the move that starts it:
//
//   state     event                                   effect     next
//   "step1"   touch (any phase) or tap on the panel    extend     "step2", "step3" 600 ms later
//   "step3"   touch or tap on the panel, or on the     collapse   "step2", "step1" 600 ms later
//             dim layer while it is shown
//   "step2"   touch or tap on the panel                absorbed   "step2"
//   any       collapsePanel (every selection)          collapse   unchanged, "step1" 600 ms later
//
// Pending changes are never cancelled: when toggles and collapses overlap, the last pending
// change to fire decides the state. So a single tap extends exactly once (the landing
// toggles, the lift and the tap fall into "step2"), and a finger held longer than 600 ms
// extends on landing and collapses on lifting.

#include <memory>

#include "platform/core/runtime.h"
#include "spine/listener_slot.h"
#include "spine/spine_state.h"
#include "spine/vertebra_catalogue.h"

namespace vl {

inline constexpr double kPanelMoveMs = 400;
inline constexpr double kArrowTurnMs = 100;
inline constexpr double kPanelStateMs = 600;
inline constexpr double kExplanationDeleteMs = 300;
inline constexpr double kExtendedPanelScale = 1.55;

inline constexpr Color kExplanationColour{56, 138, 168, 255};
inline constexpr double kExplanationSize = 20;

struct EffectPanelParts {
    std::shared_ptr<ImageObject> box;        // TextBox.png
    std::shared_ptr<RectObject> surface;     // transparent, hit-testable catcher
    std::shared_ptr<TextObject> label;       // vertebra label, reads bottom to top
    std::shared_ptr<TextObject> header;      // region header, reads bottom to top
    std::shared_ptr<ImageObject> arrow;      // Arrow.png, mirrored while the panel is in
    std::shared_ptr<Group> paragraphHolder;  // receives the explanation
    std::shared_ptr<Group> explanation;      // the explanation shown now, or null
    ListenerSlot backgroundHitNil2;          // on the dim layer from an extension to the next collapse
};

// The black full-screen shade, transparent and not hit-testable at rest, in the root group.
void buildDimLayer(SpineState& state);
// The panel group in the root group, in its collapsed pose, with extendText on its touches
// and taps.
void buildEffectPanel(SpineState& state);

// The panel's toggle: the handler of every touch and tap on the panel. Always handled.
bool extendText(SpineState& state);
// Forced collapse, in whatever state the panel is; the state itself changes only 600 ms later.
void collapsePanel(SpineState& state);
// Makes the selected vertebra's explanation in the paragraph holder (nothing without a
// selection). An explanation still shown is replaced, so there is never more than one.
void buildExplanation(SpineState& state);
// Removes the explanation shown now, if any.
void deleteExplanation(SpineState& state);

// The selection's change of the panel texts: header text, its starting point at the
// record's header offset above the centre line, label text, both in the region colour.
void showVertebraOnPanel(SpineState& state, const Vertebra& record);

}  // namespace vl
