/*
 * Lays out the picture, back control, logo and notice that clinic finder scenes share, and saves
 * the scene name for a resume. A scene records its name first, then builds into its own group and
 * adds a tap listener to the returned back control.
 */
#include "clinics/finder_screen.h"

#include "shell/branding.h"

namespace vl {

FinderScreen buildFinderScreen(AppContext& ctx, Group& group) {
    Runtime& rt = ctx.runtime;
    const ContentMetrics& m = ctx.metrics;
    FinderScreen screen;

    // Made first because later children of the group draw over earlier ones.
    screen.background = rt.newImage(&group, "BG.png", 610, 420);
    screen.background->x = m.midX;
    screen.background->y = m.midY;
    // Mirrored, and scaled up on screens wider than the artwork so no bar shows.
    const double cover = coverScale(m, 610, 420);
    screen.background->xScale = -cover;
    screen.background->yScale = cover;

    screen.backControl = rt.newImage(&group, "Find_Back.png", 163, 31);
    // Images are placed by their centre: 163 * 1.2 / 2 = 97.8, so the left side sits 7.2 units
    // inside the edge.
    screen.backControl->x = m.edgeLeft + 105;
    screen.backControl->y = m.edgeTop + 25;
    screen.backControl->xScale = screen.backControl->yScale = 1.2;
    screen.backControl->role = Role::Button;
    screen.backControl->accessibleName = "Back to Spine";  // as its picture says

    screen.logo = rt.newImage(&group, "logo.png", 150, 67);
    screen.logo->x = m.edgeLeft + 45;
    screen.logo->y = m.edgeBottom - 30;
    screen.logo->xScale = screen.logo->yScale = 0.45;

    screen.notice = rt.newTextBox(&group, std::string(kCopyrightNotice), m.edgeRight - 310, m.edgeBottom - 10, 200, 107,
                                  "Helvetica", 6);
    screen.notice->color = Color{255, 255, 255, 255};
    screen.notice->alpha = 0.6;
    screen.notice->role = Role::Text;
    screen.notice->accessibleName = std::string(kCopyrightNotice);
    return screen;
}

void recordSceneForResume(AppContext& ctx, const std::string& sceneName) {
    // Load comes before the set, or the stored name could replace the new one; the save must come
    // last to write it.
    ctx.settings.loadSettings();
    ctx.settings.setSetting(std::string("AppResumes"), sceneName);
    ctx.settings.saveSettings();
}

}  // namespace vl
