/*
 * Builds the spoken phrases for a vertebra from one constant table: both phrase functions fetch
 * their words through the same lookup, so name and announcement agree.
 */
#include "spine/vertebra_names.h"

#include <string_view>
#include <utility>

namespace vl {

namespace {

// Keys must match the catalogue's identifiers in spelling and case; a mismatch raises no error,
// the body parts just go unspoken.
constexpr std::pair<std::string_view, std::string_view> kServes[] = {
    {"C1", "head, brain, ears"},
    {"C2", "eyes, sinuses, hearing"},
    {"C3", "face, skin"},
    {"C4", "nose, mouth, ear tubes"},
    {"C5", "vocal cords, throat"},
    {"C6", "neck muscles"},
    {"C7", "thyroid, shoulders"},
    {"T1", "lower arms, hands"},
    {"T2", "heart"},
    {"T3", "lungs, chest"},
    {"T4", "gallbladder"},
    {"T5", "liver, circulation"},
    {"T6", "stomach"},
    {"T7", "pancreas, duodenum"},
    {"T8", "spleen"},
    {"T9", "adrenal glands"},
    {"T10", "kidneys, arteries"},
    {"T11", "kidneys, ureters"},
    {"T12", "small intestines, lymph"},
    {"L1", "large intestines"},
    {"L2", "appendix, abdomen, upper legs"},
    {"L3", "bladder, sex organs, knees"},
    {"L4", "prostate, sciatic nerve, lower back"},
    {"L5", "lower legs, ankles, feet"},
    {"Sacrum", "hip bones, buttocks"},
    {"Coccyx", "rectum, anus"},
};

}  // namespace

std::string vertebraServes(const std::string& identifier) {
    // Whole strings are compared, so "T1" never picks up "T10"; with a duplicate key the earlier
    // row would win.
    for (const auto& [id, serves] : kServes)
        if (id == identifier) return std::string(serves);
    return {};
}

std::string vertebraAccessibleName(const std::string& identifier) {
    const std::string serves = vertebraServes(identifier);
    // An unknown "X9" comes back as plain "X9", with no dangling comma.
    return serves.empty() ? identifier : identifier + ", " + serves;
}

std::string vertebraSelectedAnnouncement(const std::string& identifier) {
    const std::string serves = vertebraServes(identifier);
    // Likewise "X9" gives "X9 selected", without the colon.
    return serves.empty() ? identifier + " selected" : identifier + " selected: " + serves;
}

}  // namespace vl
