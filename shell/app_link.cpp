/*
 * Turns link text into a place in the app and back, and matches state codes with clinic list
 * scenes. Parsing and both lookups rest on one table, so a state added there is accepted in links
 * and found by its scene name alike.
 */
#include "shell/app_link.h"

#include <array>
#include <utility>

namespace vl {

namespace {

constexpr std::string_view kClinics = "clinics";
constexpr std::size_t kLongestVertebra = 8;  // "Sacrum", "Coccyx", with room

// Scene names as the clinic finder registers them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kClinicLists = {
    {{"IL", "RuduZUzodo"}, {"KY", "RuduZUzodo-KY"}, {"TX", "RuduZUzodo-TX"}}};

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<AppLink> parseAppLink(std::string_view text) {
    // Comes before the vertebra case because "clinics" has seven letters, within the limit of
    // eight, and would pass as a vertebra.
    if (text == kClinics) return AppLink{AppLink::Kind::StatePicker, ""};
    if (text.size() == kClinics.size() + 3 && text.substr(0, kClinics.size()) == kClinics &&
        text[kClinics.size()] == '/') {
        // For "clinics/ky" the size is 7 + 3 = 10 and the last two characters give "KY"; the
        // lookup compares exactly, so the capitals are needed.
        std::string state{upper(text[text.size() - 2]), upper(text[text.size() - 1])};
        if (!clinicListSceneOf(state)) return std::nullopt;
        return AppLink{AppLink::Kind::ClinicList, std::move(state)};
    }
    if (text.empty() || text.size() > kLongestVertebra) return std::nullopt;
    for (char c : text)
        if (!isLetterOrDigit(c)) return std::nullopt;
    // The case is kept as written: "t6" stays "t6".
    return AppLink{AppLink::Kind::Vertebra, std::string(text)};
}

std::string formatAppLink(const AppLink& link) {
    switch (link.kind) {
        case AppLink::Kind::Vertebra: return link.value;
        case AppLink::Kind::StatePicker: return std::string(kClinics);
        case AppLink::Kind::ClinicList: return std::string(kClinics) + "/" + link.value;
    }
    // Reached only if kind holds none of the enumerators.
    return {};
}

std::optional<std::string> clinicListSceneOf(std::string_view state) {
    for (const auto& [code, scene] : kClinicLists)
        if (code == state) return std::string(scene);
    return std::nullopt;
}

std::optional<std::string> stateOfClinicListScene(std::string_view scene) {
    for (const auto& [code, name] : kClinicLists)
        if (name == scene) return std::string(code);
    return std::nullopt;
}

}  // namespace vl
