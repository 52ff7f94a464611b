#pragma once
// The spine chart scene's shared state: the scene-wide names that the chart, the effect
// panel, zoom and drag (spine/) use to reach one another, and the menus (menus/) that the
// chart owns. The menus never see this state: they reach the chart only through the narrow
// link in their own state (menus/chart_link.h). The scene owns one instance, held by shared
// pointer, for as long as it lives; handlers and timers capture it weakly, never by raw
// pointer, so a late timer after the scene was left finds it gone and does nothing.
//
// Each module fills in the operations it owns; callers check nothing and call through.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menus/menus_state.h"
#include "shell/app_context.h"

namespace vl {

struct EffectPanelParts;  // spine/effect_panel.h: the panel's own objects and pending handlers
struct SymptomParts;      // spine/symptom_image.h: the symptom image's handlers
struct ZoomParts;         // spine/zoom.h: the zoom regions and their tap counters
struct DragParts;         // spine/spine_drag.h: the spine drag in progress

struct SpineState : std::enable_shared_from_this<SpineState> {
    explicit SpineState(AppContext& context) : ctx(context) {}

    AppContext& ctx;

    // ---- display groups and shared layers ----
    std::shared_ptr<Group> localGroup;       // the scene's root group
    std::shared_ptr<Group> SpineGroup;       // the mirrored spine picture and its glows
    std::shared_ptr<Group> SpineGroupTouch;  // the 26 hit areas
    std::shared_ptr<RectObject> dimLayer;    // the full-screen shade shared by panel, symptom image, menu

    std::shared_ptr<ImageObject> spineImage;            // Spine.png: faded out while zoomed
    std::shared_ptr<ImageObject> spineHead;             // Spine_Head.png: always shown
    std::shared_ptr<ImageObject> zoomInButton;          // ZoomINButton.png: runs TopZoomGo
    std::shared_ptr<ImageObject> zoomOutButton;         // ZoomOUTButton.png: opacity 1 exactly while ZoomIN
    std::vector<std::shared_ptr<ImageObject>> glows;    // catalogue order
    std::vector<std::shared_ptr<RectObject>> hitAreas;  // catalogue order, inside SpineGroupTouch
    std::shared_ptr<Group> effectPanel;                 // the panel group (tab on the left edge)
    std::shared_ptr<ImageObject> symptomImage;          // the symptom image that is current now

    // ---- chart state ----
    std::optional<std::string> currentSelection;
    bool ZoomIN = false;
    // The panel's state: "step1" collapsed and idle, "step2" moving, "step3" extended and idle.
    std::string panelState = "step1";
    // True while the symptom image is big (set 500 ms after the tap that enlarges it).
    bool symptomBig = false;

    // ---- operations (owned by spine/) ----
    // Selects a vertebra; true when the selection changed (handled), false when it was
    // already selected (the tap passes on).
    std::function<bool(const std::string& id)> selectVertebra;
    // Returns the spine to its overview pose.
    std::function<void()> forceZoomOut;
    // Slides the effect panel back to its tab.
    std::function<void()> collapsePanel;

    // ---- the menus (menus/): menu bar, drop-down, lists, tour, overlay controls ----
    std::shared_ptr<MenusState> menus;

    // ---- parts private to the spine modules ----
    std::shared_ptr<EffectPanelParts> panel;
    std::shared_ptr<SymptomParts> symptom;
    std::shared_ptr<ZoomParts> zoom;
    std::shared_ptr<DragParts> drag;
};

}  // namespace vl
