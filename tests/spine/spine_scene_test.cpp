// The spine chart scene: what it builds and in which layers, its start-up steps, and the
// selection of a vertebra by tap and by name.

#include <gtest/gtest.h>

#include "platform/core/hit_test.h"
#include "platform/headless/state_dump.h"
#include "tests/spine/spine_chart_fixture.h"
#include "tests/support/dump_json.h"

namespace vl::test {
namespace {

// The 26 vertebrae from the head down, as the tables list them.
const char* const kSpineOrder[26] = {"C1",  "C2", "C3", "C4", "C5", "C6", "C7",     "T1",    "T2",
                                     "T3",  "T4", "T5", "T6", "T7", "T8", "T9",     "T10",   "T11",
                                     "T12", "L1", "L2", "L3", "L4", "L5", "Sacrum", "Coccyx"};

const ImageObject* asImage(const ObjectPtr& o) {
    return o->kind() == ObjectKind::Image ? static_cast<const ImageObject*>(o.get()) : nullptr;
}

TEST_F(SpineChart, BuildsEveryElementAtItsPlaceInTheLayerOrder) {
    open();
    const Group& root = *s->localGroup;
    EXPECT_EQ(root.name, "localGroup");
    EXPECT_EQ(s->SpineGroup->name, "SpineGroup");
    EXPECT_EQ(s->SpineGroupTouch->name, "SpineGroupTouch");

    // Background: mirrored, centred, opaque, at the bottom.
    const ImageObject* bg = asImage(root.children().front());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->asset(), "BG.png");
    EXPECT_EQ(bg->width(), 610);
    EXPECT_EQ(bg->height(), 420);
    EXPECT_EQ(bg->x, 240);
    EXPECT_EQ(bg->y, 160);
    EXPECT_EQ(bg->xScale, -1);
    EXPECT_EQ(bg->alpha, 1);

    // Bottom to top: SpineGroup, zoom-in, zoom-out, dim layer, panel, symptom image.
    const std::vector<const DisplayObject*> layers = {s->SpineGroup.get(),    s->zoomInButton.get(),
                                                      s->zoomOutButton.get(), s->dimLayer.get(),
                                                      s->effectPanel.get(),   s->symptomImage.get()};
    std::size_t previous = 0;
    for (const DisplayObject* layer : layers) {
        const std::size_t at = indexIn(root, layer);
        ASSERT_NE(at, SIZE_MAX);
        EXPECT_GT(at, previous);
        previous = at;
    }

    // The spine group in its overview pose, and its children in drawing order.
    EXPECT_EQ(s->SpineGroup->xScale, -0.4);
    EXPECT_EQ(s->SpineGroup->yScale, 0.4);
    EXPECT_EQ(s->SpineGroup->x, 505);
    EXPECT_EQ(s->SpineGroup->y, 110);
    const auto& kids = s->SpineGroup->children();
    ASSERT_EQ(kids.size(), 2u + 3u + 26u + 1u);
    EXPECT_EQ(asImage(kids[0])->asset(), "Spine.png");
    EXPECT_EQ(asImage(kids[1])->asset(), "Spine_Head.png");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(kids[i]->x, 240);
        EXPECT_EQ(kids[i]->y, 160);
        EXPECT_EQ(asImage(kids[i])->width(), 371);
        EXPECT_EQ(asImage(kids[i])->height(), 840);
        EXPECT_EQ(kids[i]->alpha, 1);
    }
    const struct {
        double left, top, w, h;
    } regions[3] = {{90, -270, 300, 280}, {90, 11, 300, 235}, {90, 247, 300, 250}};
    for (int i = 0; i < 3; ++i) {
        auto* r = static_cast<const RectObject*>(kids[2 + i].get());
        ASSERT_EQ(r->kind(), ObjectKind::Rect);
        EXPECT_EQ(r->x, regions[i].left);
        EXPECT_EQ(r->y, regions[i].top);
        EXPECT_EQ(r->width(), regions[i].w);
        EXPECT_EQ(r->height(), regions[i].h);
        EXPECT_EQ(r->alpha, 0);
        EXPECT_TRUE(r->isHitTestable);
        EXPECT_TRUE(r->hasTapListener());
    }
    // The 26 glows and hit areas in spine order. Sizes are the table's: every glow 104 x 51 but
    // the sacrum's 104 x 81 and the coccyx's 118 x 81; every hit area 60 wide but those two, 72.
    for (std::size_t i = 0; i < 26; ++i) {
        const std::string id = kSpineOrder[i];
        SCOPED_TRACE(id);
        const bool sacral = id == "Sacrum" || id == "Coccyx";
        const ImageObject* glow = asImage(kids[5 + i]);
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->asset(), "SpineGlow/" + id + "_glow.png");
        EXPECT_EQ(glow->width(), id == "Coccyx" ? 118 : 104);
        EXPECT_EQ(glow->height(), sacral ? 81 : 51);

        const RectObject& area = *s->hitAreas[i];
        EXPECT_EQ(area.parent(), s->SpineGroupTouch.get());
        EXPECT_EQ(indexIn(*s->SpineGroupTouch, &area), i);
        EXPECT_EQ(area.width(), sacral ? 72 : 60);
        EXPECT_TRUE(area.hasTapListener());
        EXPECT_FALSE(area.hasTouchListener());
    }
    // A few placements from the table, in the spine group's coordinates (its centre at 240, 160):
    // the top and bottom, a rotated area on each side of upright, the sacral pair.
    const struct {
        std::size_t index;
        double glowX, glowY, areaX, areaY, areaH, rotation;
    } placed[] = {
        {0, 213, -111, 200, -124, 20, 0},  // C1: glow centre -27, -271; area -40, -284
        {5, 234, -20, 208, -30, 22, 6},    // C6
        {16, 220, 196, 170, 184, 23, -5},  // T10
        {23, 210, 360, 182, 345, 24, 10},  // L5
        {24, 210, 392, 168, 370, 36, 10},  // Sacrum
        {25, 193, 427, 158, 406, 46, 10},  // Coccyx
    };
    for (const auto& p : placed) {
        SCOPED_TRACE(kSpineOrder[p.index]);
        const DisplayObject& glow = *kids[5 + p.index];
        EXPECT_EQ(glow.x, p.glowX);
        EXPECT_EQ(glow.y, p.glowY);
        const RectObject& area = *s->hitAreas[p.index];
        EXPECT_EQ(area.x, p.areaX);
        EXPECT_EQ(area.y, p.areaY);
        EXPECT_EQ(area.height(), p.areaH);
        EXPECT_EQ(area.rotation, p.rotation);
    }
    EXPECT_EQ(kids.back(), s->SpineGroupTouch);
    EXPECT_EQ(s->SpineGroupTouch->alpha, 0);
    EXPECT_TRUE(s->SpineGroupTouch->isHitTestable);
    EXPECT_TRUE(s->SpineGroup->hasTouchListener());

    // The zoom button: the zoom-out image above the zoom-in image, hidden, without handler.
    for (auto* b : {s->zoomInButton.get(), s->zoomOutButton.get()}) {
        EXPECT_EQ(b->x, 461);
        EXPECT_EQ(b->y, 19);
        EXPECT_EQ(b->xScale, 0.6);
        EXPECT_EQ(b->yScale, 0.6);
        EXPECT_EQ(b->width(), 59);
        EXPECT_EQ(b->height(), 57);
    }
    EXPECT_EQ(s->zoomInButton->asset(), "ZoomINButton.png");
    EXPECT_EQ(s->zoomOutButton->asset(), "ZoomOUTButton.png");
    EXPECT_EQ(s->zoomInButton->alpha, 1);
    EXPECT_EQ(s->zoomOutButton->alpha, 0);
    EXPECT_TRUE(s->zoomInButton->hasTapListener());
    EXPECT_FALSE(s->zoomOutButton->hasTapListener());

    // The dim layer: black, transparent, not hit-testable at rest.
    EXPECT_EQ(s->dimLayer->x, 0);
    EXPECT_EQ(s->dimLayer->y, 0);
    EXPECT_EQ(s->dimLayer->width(), 480);  // the visible screen
    EXPECT_EQ(s->dimLayer->height(), 320);
    EXPECT_EQ(s->dimLayer->fill, (Color{0, 0, 0, 255}));
    EXPECT_EQ(s->dimLayer->alpha, 0);
    EXPECT_FALSE(s->dimLayer->isHitTestable);
    EXPECT_FALSE(passesHitRule(*s->dimLayer));

    // The dump names the three scene-wide groups.
    const nlohmann::json dump = test::parseDump(run->dump());
    for (const char* name : {"localGroup", "SpineGroup", "SpineGroupTouch"})
        EXPECT_EQ(test::objectNamed(dump, name).value("kind", ""), "group") << name;
}

TEST_F(SpineChart, RecordsItselfAndHidesTheIndicator100msAfterTheBuild) {
    open();
    EXPECT_NE(docs.read("data.txt").find("AppResumes=Spine~"), std::string::npos);
    EXPECT_NE(docs.read("data.txt").find("FirstPlay=1~"), std::string::npos);
    EXPECT_TRUE(run->device().activityIndicator());
    wait(99);
    EXPECT_TRUE(run->device().activityIndicator());
    wait(1);
    EXPECT_FALSE(run->device().activityIndicator());
}

TEST_F(SpineChart, FirstRunShowsTheInitialTextsAndNoGlow) {
    open(/*tourSeen=*/false);
    EXPECT_FALSE(s->currentSelection);
    EXPECT_EQ(litGlows(), 0);
    EXPECT_EQ(panel().label->text(), "C1");
    EXPECT_EQ(panel().header->text(), "CERVICAL SPINE");
    EXPECT_EQ(panel().header->y, 220);  // starts just above the arrow, as after every selection
    EXPECT_EQ(panel().header->color, (Color{74, 9, 115, 255}));
    EXPECT_EQ(s->symptomImage->asset(), "Symptom_C1.png");
    // The image made at the build takes taps at once.
    EXPECT_TRUE(s->symptomImage->hasTapListener());
}

TEST_F(SpineChart, LaterRunsSelectC1AtStartUp) {
    open();
    EXPECT_EQ(s->currentSelection, "C1");
    EXPECT_EQ(glowAlpha("C1"), 0.8);
    EXPECT_EQ(litGlows(), 1);
    EXPECT_EQ(panel().header->y, 220);
    EXPECT_EQ(s->symptomImage->asset(), "Symptom_C1.png");
    EXPECT_TRUE(s->symptomImage->hasTapListener());
}

// Every vertebra, tapped at the centre of its hit area in the overview, is selected and shown:
// its glow alone at 0.8, the panel's texts and colour, the header's start, its symptom image.
TEST_F(SpineChart, TappingEachVertebraSelectsItAndShowsIt) {
    open();
    // The regions' headers and colours, from the region table.
    const auto region = [](const std::string& id) -> std::pair<std::string, Color> {
        switch (id[0]) {
            case 'C':
                return {id == "Coccyx" ? "COCCYX" : "CERVICAL SPINE",
                        id == "Coccyx" ? Color{223, 98, 23, 255} : Color{74, 9, 115, 255}};
            case 'T': return {"THORACIC SPINE", {56, 138, 168, 255}};
            case 'L': return {"LUMBAR SPINE", {243, 199, 25, 255}};
            default: return {"SACRUM", {223, 98, 23, 255}};
        }
    };
    for (std::size_t i = 0; i < 26; ++i) {
        const std::string id = kSpineOrder[i];
        SCOPED_TRACE(id);
        // The centre of the hit area as it lies on the stage (rotated about its own centre, the
        // centre of its bounds).
        const auto centre = [this](std::size_t k) {
            const Box b = s->hitAreas[k]->contentBounds();
            return Point{b.x + b.w / 2, b.y + b.h / 2};
        };
        if (id == "C1") tap(centre(1));  // C1 is already selected: C2 first
        ASSERT_NE(s->currentSelection, id);
        wait(10);
        tap(centre(i));
        EXPECT_EQ(s->currentSelection, id);
        EXPECT_EQ(s->glows[i]->alpha, 0.8);
        EXPECT_EQ(litGlows(), 1);
        const auto [header, colour] = region(id);
        EXPECT_EQ(panel().header->text(), header);
        EXPECT_EQ(panel().label->text(), id == "Sacrum" || id == "Coccyx" ? "" : id);
        EXPECT_EQ(panel().header->color, colour);
        EXPECT_EQ(panel().label->color, colour);
        EXPECT_EQ(panel().header->x, 345);
        EXPECT_EQ(panel().header->y, 220);  // the same start for every region
        EXPECT_EQ(panel().label->x, 320);
        EXPECT_EQ(panel().label->y, 160);
        EXPECT_EQ(s->symptomImage->asset(), "Symptom_" + id + ".png");
        EXPECT_EQ(s->symptomImage->x, 230);
        EXPECT_EQ(s->symptomImage->y, 174);
        EXPECT_EQ(s->symptomImage->xScale, 0.9);
        EXPECT_EQ(s->symptomImage->width(), 280);
        EXPECT_EQ(s->symptomImage->height(), 306);
        // The new image is added on top of everything.
        EXPECT_EQ(s->localGroup->children().back(), s->symptomImage);
        wait(250);
    }
    EXPECT_FALSE(s->ZoomIN);  // a tap on an unselected vertebra never reaches the regions
}

// The label and header read from bottom to top and keep their starting point as they change.
TEST_F(SpineChart, PanelTextsKeepTheirStartingPointWhenTheTextChanges) {
    open();
    auto start = [](const TextObject& t) { return t.contentTransform().apply({0, 0}); };
    const Point labelStart = start(*panel().label);
    EXPECT_EQ(panel().label->rotation, -90);
    s->selectVertebra("T10");
    EXPECT_NEAR(start(*panel().label).x, labelStart.x, 1e-9);
    EXPECT_NEAR(start(*panel().label).y, labelStart.y, 1e-9);
    // Longer text grows upward: its far end lies above its start.
    const Point end = panel().label->contentTransform().apply({panel().label->width(), 0});
    EXPECT_LT(end.y, labelStart.y);
    EXPECT_NEAR(end.x, labelStart.x, 1e-9);
}

TEST_F(SpineChart, SelectingTheSelectedVertebraChangesNothingAndIsNotHandled) {
    open();
    ASSERT_TRUE(s->selectVertebra("L3"));
    wait(1000);
    const auto image = s->symptomImage;
    tap(panelTab());
    wait(700);
    ASSERT_EQ(s->panelState, "step3");
    ASSERT_TRUE(panel().explanation);
    const auto explanation = panel().explanation;

    EXPECT_FALSE(s->selectVertebra("L3"));
    wait(1000);
    EXPECT_EQ(s->symptomImage, image);
    EXPECT_EQ(panel().explanation, explanation);
    EXPECT_EQ(explanation->alpha, 1);
    EXPECT_EQ(s->panelState, "step3");
    EXPECT_EQ(s->effectPanel->xScale, 1.55);
    EXPECT_EQ(glowAlpha("L3"), 0.8);

    EXPECT_FALSE(s->selectVertebra("L6"));  // no such vertebra: nothing happens
    EXPECT_EQ(s->currentSelection, "L3");
}

// Where two hit areas overlap, the later vertebra is offered the tap first; once it is
// selected the tap passes on to the earlier one.
TEST_F(SpineChart, OverlappingHitAreasAlternate) {
    open();
    // Just inside C6's top-left corner (turned 6 degrees), which lies inside C5's area too.
    const double a = 6 * M_PI / 180;
    const Point both =
        spinePoint(-32 + 2 * std::cos(a) - 0.5 * std::sin(a), -190 + 2 * std::sin(a) + 0.5 * std::cos(a));
    tap(both);
    EXPECT_EQ(s->currentSelection, "C6");
    wait(300);
    tap(both);
    EXPECT_EQ(s->currentSelection, "C5");
    wait(300);
    tap(both);
    EXPECT_EQ(s->currentSelection, "C6");
}

TEST_F(SpineChart, ASelectionReplacesAnyEnlargedImageAndResetsEveryGlow) {
    open();
    for (auto& g : s->glows) g->alpha = 0.8;  // whatever was lit before
    s->selectVertebra("T4");
    EXPECT_EQ(litGlows(), 1);
    EXPECT_EQ(glowAlpha("T4"), 0.8);
}

// The selection's handler attachment is delayed 200 ms, and after two quick selections both
// attachments go to the newest image, which takes taps from the first of them.
TEST_F(SpineChart, NewSymptomImageTakesTaps200msAfterItsSelection) {
    open();
    wait(500);
    s->selectVertebra("T2");
    const auto first = s->symptomImage;
    wait(100);
    s->selectVertebra("T3");
    const auto newest = s->symptomImage;
    EXPECT_FALSE(first->onStage());
    EXPECT_FALSE(newest->hasTapListener());
    wait(99);
    tap(symptomCentre());
    wait(600);
    EXPECT_FALSE(s->symptomBig);
    EXPECT_EQ(newest->xScale, 0.9);
    // 200 ms after the first selection: the newest image takes the tap.
    EXPECT_TRUE(newest->hasTapListener());
    EXPECT_FALSE(first->hasTapListener());
    tap(symptomCentre());
    wait(500);
    EXPECT_TRUE(s->symptomBig);
    EXPECT_EQ(newest->xScale, 1.4);
    // And one tap shrinks it again.
    tap(symptomCentre());
    wait(500);
    EXPECT_FALSE(s->symptomBig);
    EXPECT_EQ(newest->xScale, 0.9);
}

TEST_F(SpineChart, SelectingWhileZoomedKeepsTheZoomAndThePosition) {
    open();
    TopZoomGo(*s);
    wait(200);
    ASSERT_TRUE(s->ZoomIN);
    const double x = s->SpineGroup->x, y = s->SpineGroup->y;
    tap(hitAreaCentre("C4"));  // the hit areas scale and move with the spine
    EXPECT_EQ(s->currentSelection, "C4");
    wait(300);
    EXPECT_TRUE(s->ZoomIN);
    EXPECT_EQ(s->SpineGroup->x, x);
    EXPECT_EQ(s->SpineGroup->y, y);
    EXPECT_EQ(s->SpineGroup->xScale, -1.5);
}

// Timers and tweens outlive the scene; when they fire after it was left they find its state
// gone and do nothing. Coming back builds the chart afresh.
TEST_F(SpineChart, LateTimersAfterTheSceneWasLeftAreHarmless) {
    open();
    tap(hitAreaCentre("T7"));  // 200 ms attachment
    tap(topRegion());          // 200 ms region timer
    tap(panelTab());           // 600 ms panel state, explanation
    wait(250);
    tap(symptomCentre());  // 500 ms symptom flag
    s->collapsePanel();    // 300 ms deletion, 600 ms state
    std::weak_ptr<SpineState> weak = s;
    std::weak_ptr<Group> spineGroup = s->SpineGroup;
    s.reset();
    run->host().scenes().openScene("RuduZUzodo_PickLocation");
    wait(2000);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(spineGroup.expired());
    EXPECT_TRUE(liveSpineState(run->host().context()).expired());

    run->host().scenes().openScene("Spine");
    s = liveSpineState(run->host().context()).lock();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->currentSelection, "C1");
    EXPECT_EQ(s->panelState, "step1");
    EXPECT_FALSE(s->ZoomIN);
}

}  // namespace
}  // namespace vl::test
