#pragma once
// The link (shell/app_link.h) of what the app shows now: the chart with its selected vertebra,
// the state picker or a state's clinic list; nothing for the splash or a chart before its
// first selection. The page writes it into its address, so a patient can share what shows.

#include <optional>
#include <string>

#include "app/app_host.h"

namespace vl {

std::optional<std::string> linkOfWhatShows(AppHost& host);

// A link followed while the app runs (the page's address given a new fragment): the chart at
// rest opens it at once; a chart still in its first tour opens it when the tour ends; from the
// clinic finder the chart is opened afresh and opens it when it comes to rest.
void openLinkNow(AppHost& host, const std::string& link);

}  // namespace vl
