#pragma once
// What the spine chart's menus keep while the scene lives: the menu bar's controls, the
// drop-down with its two search lists, the tour's groups and newest tour, and the website
// overlay's backdrop and close button. The chart owns one instance by shared pointer (its
// SpineState::menus) and reaches the menus through it; the menus reach the chart only through
// `chart`. Every handler holds the menus' state weakly, so a late event after the scene was
// left finds nothing and does nothing.

#include <functional>
#include <memory>
#include <optional>

#include "menus/chart_link.h"
#include "platform/ui/list_view.h"
#include "shell/app_context.h"

namespace vl {

// The objects of one tour, as RunDirections makes them.
struct TourObjects {
    std::shared_ptr<RectObject> layer;  // the half-dark layer that takes every tap
    ListenerId layerTap = 0, layerTouch = 0;
    std::shared_ptr<ImageObject> welcomeBox, logo, largeCallout, smallCallout;
    std::shared_ptr<TextObject> calloutText, welcomeBody, welcomeTitle;
};

struct MenusState : std::enable_shared_from_this<MenusState> {
    // `root` is the scene's root group: the menus insert their objects straight into it.
    MenusState(AppContext& context, std::shared_ptr<Group> root) : ctx(context), localGroup(std::move(root)) {}

    AppContext& ctx;
    std::shared_ptr<Group> localGroup;
    // What the menus may ask of the chart; filled in by the chart while it builds itself.
    ChartLink chart;

    // ---- menu bar ----
    std::shared_ptr<ImageObject> menuBar;          // newMenu.png
    std::shared_ptr<RectObject> menuButton;        // runs menudropDownList
    std::shared_ptr<RectObject> clinicFinderItem;  // runs FindChiroList
    std::shared_ptr<TextObject> helpButton;        // "?", runs AppHintsGo
    std::shared_ptr<ImageObject> logoButton;       // opens the website overlay
    std::shared_ptr<TextObject> copyrightNotice;

    // ---- drop-down menu ----
    std::shared_ptr<Group> dropDown;
    std::shared_ptr<ImageObject> dropDownBackground;  // newSearch.png
    std::shared_ptr<Group> bodyPartHolder, symptomHolder;
    std::shared_ptr<RectObject> bodyPartEntry, symptomEntry;
    bool menuOpen = false;  // open or opening
    ListenerId dimTouchAbsorber = 0, dimTapAbsorber = 0;

    // ---- search lists ----
    std::shared_ptr<ImageObject> bodyPartPanel;
    std::shared_ptr<ImageObject> SymptomsListed;  // the symptom list's panel image
    std::shared_ptr<ListView> bodyPartList, symptomList;
    std::optional<int> lastBodyPartRow, lastSymptomRow;

    // ---- first-run tour ----
    std::shared_ptr<Group> tourGroup;     // topmost layer of the scene when the build ends
    std::shared_ptr<Group> calloutGroup;  // inside the tour group, moved for each step
    TourObjects tour;                     // the newest tour: what GoToStep acts on
    int toursBuilt = 0;
    // The first-run check found a first run: the tour starts once its groups exist.
    bool firstRunTourPending = false;

    // ---- website overlay ----
    std::shared_ptr<ImageObject> overlayCloseButton;  // CloseButton.png, shown while open
    std::shared_ptr<RectObject> websiteBackdrop;      // the newest backdrop
    bool overlayOpen = false;
    ListenerId closeTouch = 0, closeTap = 0;
    ListenerId overlayBackKey = 0;  // the back key's listener, while the overlay is open
};

// Handlers that run an operation on the menus' state while it lives. They report what the
// operation reports; once the scene is gone they report handled and do nothing. The state
// must be owned by a shared pointer.
TapHandler tapAction(MenusState& state, std::function<bool(MenusState&)> action);
TouchHandler touchAction(MenusState& state, std::function<bool(MenusState&, const TouchEvent&)> action);

// The handlers of the modal layers: absorb the event and do nothing else.
inline bool absorbTouch(const TouchEvent&) { return true; }
inline bool absorbTap(const TapEvent&) { return true; }

}  // namespace vl
