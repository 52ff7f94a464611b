#pragma once
// The places inside the app a link can name, written as the page's address fragment: a
// vertebra of the chart ("T6": the chart with T6 selected, as a search-list row selects it),
// the state picker ("clinics") or a state's clinic list ("clinics/KY"). A clinic can send a
// patient such a link; the page's address follows what shows, so a patient can share it too.

#include <optional>
#include <string>
#include <string_view>

namespace vl {

struct AppLink {
    enum class Kind { Vertebra, StatePicker, ClinicList };
    Kind kind = Kind::Vertebra;
    // The vertebra's identifier as the link writes it (the chart looks it up), or the state's
    // two-letter code in capitals.
    std::string value;
};

// Reads a link (without its '#'); nothing for text that names no place of the app. A vertebra
// is any short run of letters and digits here; whether the catalogue has it is the chart's
// to say. State codes are read in either case.
std::optional<AppLink> parseAppLink(std::string_view text);
// The link's text, as parseAppLink reads it.
std::string formatAppLink(const AppLink& link);

// The clinic list scene of a state code ("IL", "KY", "TX"), or nothing for another code; and
// the other way round.
std::optional<std::string> clinicListSceneOf(std::string_view state);
std::optional<std::string> stateOfClinicListScene(std::string_view scene);

}  // namespace vl
