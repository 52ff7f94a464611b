#pragma once
// The clinic lists: one scene per state, made from one implementation and the state table.
//
//   scene            AppResumes       feed file               feed address (on the feed server)
//   RuduZUzodo       "RuduZUzodo"     "FindChiroList_IL.rss"  "/RSS_App/FindChiroList_IL.xml"
//   RuduZUzodo-KY    "RuduZUzodo-KY"  "FindChiroList_KY.rss"  "/RSS_App/FindChiroList_KY.xml"
//   RuduZUzodo-TX    "RuduZUzodo-TX"  "FindChiroList_TX.rss"  "/RSS_App/FindChiroList_TX.xml"
//
// On entry the scene downloads its state's feed into its file in the private temporary
// directory, reads it with the feed reader and lists the clinics; touching a row shows the
// clinic in the detail on the right (clinic_detail.h). When nothing can be read, the alert
// "We're Sorry." leads back to the spine chart.

#include <span>
#include <string>
#include <string_view>

#include "clinics/clinic_record.h"
#include "shell/app_context.h"

namespace vl {

struct ClinicState {
    const char* sceneName;
    const char* resumeName;
    const char* feedFileName;
    const char* feedPath;
};

// The three states, Illinois, Kentucky, Texas.
std::span<const ClinicState> clinicStates();

// The factory of the list scene for `state`.
SceneFactory clinicListSceneFactory(AppContext& context, const ClinicState& state);

// Row text rules, exposed for tests.
// At most the first `maxBytes` bytes of `text`, cut at the last whole UTF-8 character at or
// before the limit, so a cut never leaves half a character to be drawn as a box.
std::string firstBytes(std::string_view text, std::size_t maxBytes);
// Every line break stays; white space directly after a line break is removed; every other
// run of white space (blanks, tabs, carriage returns, ...) becomes one blank.
std::string normaliseRowText(std::string_view text);

// The width of a clinic row (the list view's width).
inline constexpr double kClinicRowWidth = 220;

// Draws a clinic's three row lines into `row` (row coordinates: origin at the row's top-left),
// all left-aligned at x 12:
//   name        first 36 bytes of title, line breaks as    Helvetica-Bold 18, white, centre y 20;
//               blanks, shown whole                        shrunk to the row down to 12, then
//                                                          two lines at 12 centred on y 16
//   location    first 60 bytes of description, normalised  Helvetica 12, orange, 200 x 50 box
//                                                          wrapping inside it, centre y 54
//   telephone   first 36 bytes of link, normalised         Helvetica 12, grey 200, centre y 65
// The cut comes before the normalisation. A field the record lacks leaves its line empty.
void drawClinicRow(Runtime& runtime, Group& row, const ClinicRecord& record);

}  // namespace vl
