#pragma once
// The maker's web site over the chart: a web overlay inset 25 units on every side, a dark
// backdrop that blocks the chart around it, and a small close button in the top margin.
//
//   state    event                              effect                               next
//   closed   tap on the logo (chart at rest)    backdrop made, overlay opened,       open
//                                               close button shown on top
//   open     close button (first touch phase    overlay cancelled, backdrop and      closed
//            or tap), back key released, or     close button hidden
//            MenusGoAway
//
// While open, the back key's press and release are taken (the platform never leaves the
// app for them); while closed, the overlay takes no key.
//
// Only http and https addresses are opened; any other site address does nothing visible
// and writes a console line.

#include "menus/menus_state.h"

namespace vl {

// The overlay's rectangle: 25 units inside the visible screen on every side.
Box websiteOverlayRect(const ContentMetrics& metrics);

// Makes the hidden close button on top of the root group (beneath the spine group).
void buildOverlayCloseButton(MenusState& state);

// The logo button's tap: opens the overlay with the root page of the maker's web site.
bool openWebsiteOverlay(MenusState& state);
// The close button's handler (touch of any phase, and tap).
bool closeWebsiteOverlay(MenusState& state);
// The backdrop's handler: absorbs the event.
bool removeWebPopUp(MenusState& state);

}  // namespace vl
