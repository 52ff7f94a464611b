#pragma once
// The spine chart scene's shared state: the scene-wide names that the chart, the effect
// panel, zoom and drag (spine/) and the menu bar, search lists, tour and website overlay
// (menus/) use to reach one another. The scene owns one instance, held by shared pointer, for
// as long as it lives; handlers and timers capture it weakly or by shared pointer, never by
// raw pointer, so a late timer after the scene was left finds it still valid.
//
// Each module fills in the operations it owns; callers check nothing and call through.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"

namespace vl {

struct MenusState;  // menus/: menu bar, drop-down, lists, tour, overlay controls

struct SpineState : std::enable_shared_from_this<SpineState> {
    explicit SpineState(AppContext& context) : ctx(context) {}

    AppContext& ctx;

    // ---- display groups and shared layers ----
    std::shared_ptr<Group> localGroup;       // the scene's root group
    std::shared_ptr<Group> SpineGroup;       // the mirrored spine picture and its glows
    std::shared_ptr<Group> SpineGroupTouch;  // the 26 hit areas
    std::shared_ptr<RectObject> dimLayer;    // the full-screen shade shared by panel, symptom image, menu

    // ---- chart state ----
    std::optional<std::string> currentSelection;
    bool ZoomIN = false;

    // ---- operations (owned by spine/) ----
    // Selects a vertebra; true when the selection changed (handled), false when it was
    // already selected (the tap passes on).
    std::function<bool(const std::string& id)> selectVertebra;
    // Returns the spine to its overview pose.
    std::function<void()> forceZoomOut;
    // Slides the effect panel back to its tab.
    std::function<void()> collapsePanel;

    // ---- operations (owned by menus/) ----
    // Closes the drop-down, hides both lists, clears the dim layer, closes any web overlay.
    std::function<void()> MenusGoAway;

    std::shared_ptr<MenusState> menus;
};

}  // namespace vl
