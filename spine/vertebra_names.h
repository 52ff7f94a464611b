#pragma once
// What a screen reader says for a vertebra: its identifier and, in a few words, the parts of
// the body it serves ("C1, head, brain, ears"), and what a selection announces
// ("T6 selected: stomach"). Short on purpose: the explanation itself tells the rest.

#include <string>

namespace vl {

// The few words for `identifier` ("head, brain, ears"); empty for an unknown identifier.
std::string vertebraServes(const std::string& identifier);
// "C1, head, brain, ears".
std::string vertebraAccessibleName(const std::string& identifier);
// "C1 selected: head, brain, ears".
std::string vertebraSelectedAnnouncement(const std::string& identifier);

}  // namespace vl
