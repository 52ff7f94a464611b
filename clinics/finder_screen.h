#pragma once
// What every screen of the clinic finder shares: recording itself for resume, and the
// furniture drawn at the bottom of its display (positions in content units, images by their
// centre):
//   background         BG.png 610 x 420, mirrored left to right, at the content centre
//   back control       Find_Back.png 163 x 31, scaled 1.2, at (edgeLeft + 105, edgeTop + 25)
//   logo               logo.png 150 x 67, scaled 0.45, at (edgeLeft + 45, edgeBottom - 30)
//   copyright notice   Helvetica 6, white at 60 % opacity, a 200 x 107 text box with its
//                      top-left corner at (edgeRight - 310, edgeBottom - 10)
// Each scene gives the back control its own tap reaction.

#include <memory>
#include <string>

#include "shell/app_context.h"

namespace vl {

// The finder's orange, for headings and names.
inline constexpr Color kFinderOrange{247, 174, 41, 255};

struct FinderScreen {
    std::shared_ptr<ImageObject> background;
    std::shared_ptr<ImageObject> backControl;
    std::shared_ptr<ImageObject> logo;
    std::shared_ptr<TextObject> notice;
};

// Makes the four items above in `group`, in that order.
FinderScreen buildFinderScreen(AppContext& ctx, Group& group);

// A scene's entry into the saved settings, run before it is built: the file is reloaded,
// AppResumes set to the scene's name and the settings saved, so that a resume reopens it.
void recordSceneForResume(AppContext& ctx, const std::string& sceneName);

}  // namespace vl
