#include "spine/spine_scene.h"

#include <map>
#include <utility>

#include "menus/spine_menus.h"
#include "shell/app_link.h"
#include "spine/effect_panel.h"
#include "spine/spine_drag.h"
#include "spine/symptom_image.h"
#include "spine/vertebra_catalogue.h"
#include "spine/vertebra_names.h"
#include "spine/zoom.h"

namespace vl {

namespace {

constexpr double kGlowAlpha = 0.8;
constexpr double kSymptomToggleDelayMs = 200;  // a new symptom image takes taps this much later
constexpr double kIndicatorHideMs = 100;

// One live chart per run (context); entries of runs that ended expire on their own.
std::map<const AppContext*, std::weak_ptr<SpineState>>& liveStates() {
    static std::map<const AppContext*, std::weak_ptr<SpineState>> states;
    return states;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The place a link asked for, opened once when the chart first comes to rest: a vertebra is
// selected as a search-list row selects it; the clinic finder's scenes open 100 ms later, as
// the picker opens a list. A link that names no place leaves the chart as it is.
void openLinkedPlace(SpineState& s) {
    const std::string text = std::exchange(s.ctx.openingLink, std::string());
    if (text.empty()) return;
    const auto link = parseAppLink(text);
    std::string scene;
    if (link && link->kind == AppLink::Kind::Vertebra) {
        for (const Vertebra& v : vertebrae())
            if (sameIgnoringCase(v.identifier, link->value)) {
                s.selectVertebra(v.identifier);
                return;
            }
    } else if (link && link->kind == AppLink::Kind::StatePicker) {
        scene = "RuduZUzodo_PickLocation";
    } else if (link) {
        scene = clinicListSceneOf(link->value).value_or("");
    }
    if (scene.empty()) {
        s.ctx.console.log("link \"" + printableForLog(text, 40) + "\" names no place in the app");
        return;
    }
    AppContext& ctx = s.ctx;
    ctx.runtime.after(100, [&ctx, scene] { ctx.scenes.openScene(scene); });
}

// The spine group: both spine images, the zoom regions, the glows and, last, the hit areas'
// group, so that the hit areas lie above everything else in it. Starts in the overview pose.
void buildSpineGroup(SpineState& s) {
    Runtime& rt = s.ctx.runtime;
    const ContentMetrics& m = s.ctx.metrics;
    s.SpineGroup = rt.newGroup(s.localGroup.get());
    s.SpineGroup->name = "SpineGroup";
    const SpinePose pose = overviewPose(m);
    s.SpineGroup->x = pose.x;
    s.SpineGroup->y = pose.y;
    s.SpineGroup->xScale = pose.xScale;
    s.SpineGroup->yScale = pose.yScale;

    auto spineImage = [&](const char* asset) {
        auto image = rt.newImage(s.SpineGroup.get(), asset, kSpineImageWidth, kSpineImageHeight);
        image->x = kSpineCentreX;
        image->y = kSpineCentreY;
        return image;
    };
    s.spineImage = spineImage("Spine.png");
    s.spineHead = spineImage("Spine_Head.png");

    buildZoomRegions(s);

    for (const Vertebra& v : vertebrae()) {
        auto glow = rt.newImage(s.SpineGroup.get(), v.glow.image, v.glow.size.width, v.glow.size.height);
        const SpineGroupPoint c = spineToGroup(v.glow.centre);
        glow->x = c.x;
        glow->y = c.y;
        glow->alpha = 0;
        s.glows.push_back(std::move(glow));
    }

    // Fully transparent but hit-testable, so the invisible hit areas still take taps. Stacked
    // in catalogue order: where two overlap, the later vertebra is offered the tap first.
    s.SpineGroupTouch = rt.newGroup(s.SpineGroup.get());
    s.SpineGroupTouch->name = "SpineGroupTouch";
    s.SpineGroupTouch->alpha = 0;
    s.SpineGroupTouch->isHitTestable = true;
    for (const Vertebra& v : vertebrae()) {
        const SpineGroupPoint p = spineToGroup(v.hitArea.topLeft);
        auto area = rt.newRect(s.SpineGroupTouch.get(), p.x, p.y, v.hitArea.size.width, v.hitArea.size.height);
        area->rotation = v.hitArea.rotation;  // about the top-left corner, clockwise positive
        area->name = v.identifier;
        area->role = Role::Button;
        area->accessibleName = vertebraAccessibleName(v.identifier);
        s.hitAreas.push_back(std::move(area));
    }
}

// The hit areas send their taps, and nothing else, to selectVertebra.
void attachHitAreas(SpineState& s) {
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    const auto& records = vertebrae();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string id = records[i].identifier;
        s.hitAreas[i]->addTapListener([weak, id](const TapEvent&) {
            auto state = weak.lock();
            return state ? selectVertebra(*state, id) : false;
        });
    }
}

// The scene-wide operations, reached by the effect panel and the symptom image through the
// state, and by the menus, lists and tour through their chart link.
void publishOperations(SpineState& s) {
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    s.selectVertebra = [weak](const std::string& id) {
        auto state = weak.lock();
        return state ? selectVertebra(*state, id) : false;
    };
    s.forceZoomOut = [weak] {
        if (auto state = weak.lock()) forceZoomOut(*state);
    };
    s.collapsePanel = [weak] {
        if (auto state = weak.lock()) collapsePanel(*state);
    };
    s.menus->chart.selectVertebra = s.selectVertebra;
    s.menus->chart.forceZoomOut = s.forceZoomOut;
    s.menus->chart.atRest = [weak] {
        if (auto state = weak.lock()) openLinkedPlace(*state);
    };
}

class SpineScene final : public SceneModule {
public:
    // The scene records itself for resume each time it opens.
    explicit SpineScene(AppContext& ctx) : m_ctx(ctx) {
        m_ctx.settings.loadSettings();
        m_ctx.settings.setSetting(std::string("AppResumes"), std::string("Spine"));
        m_ctx.settings.saveSettings();
    }

    // Insertion order gives the layering of the root group, bottom to top: background; the
    // menu bar and its companions; SpineGroup; zoom-in image; zoom-out image; dim layer;
    // effect panel; symptom image; drop-down menu; tour layer.
    std::shared_ptr<Group> create() override {
        auto s = std::make_shared<SpineState>(m_ctx);
        m_state = s;
        liveStates()[&m_ctx] = s;
        Runtime& rt = m_ctx.runtime;
        const ContentMetrics& m = m_ctx.metrics;

        s->localGroup = rt.newGroup(nullptr);
        s->localGroup->name = "localGroup";
        s->menus = std::make_shared<MenusState>(m_ctx, s->localGroup);
        publishOperations(*s);

        auto background = rt.newImage(s->localGroup.get(), "BG.png", 610, 420);
        background->x = m.midX;
        background->y = m.midY;
        // Mirrored, and scaled up on screens wider than the artwork so no bar shows.
        const double cover = coverScale(m, 610, 420);
        background->xScale = -cover;
        background->yScale = cover;

        buildMenuBar(*s->menus);

        buildSpineGroup(*s);
        attachSpineDrag(*s);
        buildZoomButton(*s);
        buildDimLayer(*s);
        s->menus->chart.dimLayer = s->dimLayer;
        buildEffectPanel(*s);
        makeSymptomImage(*s, "C1");

        // The first-run decision reads FirstPlay as saved; on a later run it selects C1.
        m_ctx.settings.loadSettings();
        m_ctx.settings.saveSettings();
        firstRunDecision(*s->menus);

        buildDropDown(*s->menus);
        buildTour(*s->menus);

        attachZoomButton(*s);
        attachSymptomToggle(*s);
        attachHitAreas(*s);

        AppContext& ctx = m_ctx;
        rt.after(kIndicatorHideMs, [&ctx] { ctx.device.setActivityIndicator(false); });
        return s->localGroup;
    }

private:
    AppContext& m_ctx;
    std::shared_ptr<SpineState> m_state;  // the scene's state lives exactly as long as the module
};

}  // namespace

SceneFactory spineSceneFactory(AppContext& context) {
    return [&context] { return std::make_shared<SpineScene>(context); };
}

std::weak_ptr<SpineState> liveSpineState(const AppContext& context) {
    auto& states = liveStates();
    std::erase_if(states, [](const auto& entry) { return entry.second.expired(); });
    auto found = states.find(&context);
    return found == states.end() ? std::weak_ptr<SpineState>() : found->second;
}

void hideAllGlows(SpineState& s) {
    for (auto& glow : s.glows) glow->alpha = 0;
}

bool selectVertebra(SpineState& s, const std::string& id) {
    if (s.currentSelection == id) return false;
    const Vertebra* record = findVertebra(id);
    if (!record) return false;
    s.currentSelection = id;
    hideAllGlows(s);
    s.glows[static_cast<std::size_t>(record - vertebrae().data())]->alpha = kGlowAlpha;
    makeSymptomImage(s, id);
    showVertebraOnPanel(s, *record);
    s.symptomBig = false;
    collapsePanel(s);
    s.ctx.device.announce(vertebraSelectedAnnouncement(id));
    // Goes to the image that is current when it fires: after two quick selections both
    // attachments reach the newest image, which takes the handler once.
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    s.ctx.runtime.after(kSymptomToggleDelayMs, [weak] {
        if (auto state = weak.lock()) attachSymptomToggle(*state);
    });
    return true;
}

}  // namespace vl
