#include "menus/first_run_tour.h"

#include <string>

#include "shell/branding.h"

namespace vl {

namespace {

const Color kCalloutTextColor{255, 255, 225, 255};
const Color kWelcomeTextColor{25, 25, 25, 255};

// A text box of w x h in `parent` whose centre lies at (0, 0).
std::shared_ptr<TextObject> centredTextBox(Runtime& rt, Group& parent, double w, double h, const char* font,
                                           double size) {
    return rt.newTextBox(&parent, "", -w / 2, -h / 2, w, h, font, size);
}

void place(DisplayObject& object, double x, double y) {
    object.x = x;
    object.y = y;
}

// The text as a screen reader reads it: each run of blanks and line breaks one space.
std::string readable(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void setText(TextObject& text, std::string value, double x, double y) {
    text.accessibleName = readable(value);
    text.setText(std::move(value));
    place(text, x, y);  // the text box's centre
}

// Shows one callout, turned left to right when mirrored.
void showCallout(ImageObject& callout, bool mirrored) {
    callout.alpha = 1;
    callout.xScale = mirrored ? -1 : 1;
}

void removeObject(std::shared_ptr<ImageObject>& object) {
    if (object) object->removeSelf();
    object.reset();
}

void removeObject(std::shared_ptr<TextObject>& object) {
    if (object) object->removeSelf();
    object.reset();
}

void startFirstRunTour(MenusState& m) {
    m.firstRunTourPending = false;
    m.ctx.settings.setSetting(std::string("FirstPlay"), std::string("1"));
    m.ctx.settings.saveSettings();
    RunDirections(m);
    GoToStep(m);
    m.ctx.console.log("This is the first time opening the app and setting FirstPlay to 1");
}

std::string describe(const std::optional<SettingValue>& value) {
    if (!value) return "FirstPlay has no value";
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    if (const auto* number = std::get_if<double>(&*value)) return formatSettingNumber(*number);
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag ? "true" : "false";
    return "FirstPlay is a table";
}

}  // namespace

void buildTourGroup(MenusState& m) {
    Runtime& rt = m.ctx.runtime;
    m.tourGroup = rt.newGroup(m.localGroup.get());
    m.calloutGroup = rt.newGroup(m.tourGroup.get());
    if (m.firstRunTourPending) startFirstRunTour(m);
}

void firstRunCheck(MenusState& m) {
    const auto firstPlay = m.ctx.settings.readLiveValue(std::string("FirstPlay"));
    const auto number = settingNumber(firstPlay);
    if (number && *number == 0) {
        // The tour needs its groups, which lie above everything else and are made last.
        if (m.tourGroup)
            startFirstRunTour(m);
        else
            m.firstRunTourPending = true;
    } else if (number && *number == 1) {
        m.ctx.console.log("This is not the first time playing the app");
        if (m.chart.selectVertebra) m.chart.selectVertebra("C1");
        if (m.chart.atRest) m.chart.atRest();
    } else {
        m.ctx.console.log(describe(firstPlay));
    }
}

bool RunDirections(MenusState& m) {
    Runtime& rt = m.ctx.runtime;
    const ContentMetrics& mc = m.ctx.metrics;
    m.ctx.console.log("RunDirections activated");
    if (!m.tourGroup || !m.calloutGroup) return true;
    ++m.toursBuilt;

    TourObjects tour;
    // Every tap anywhere advances the tour; touches are absorbed, so nothing beneath it
    // responds while it runs.
    tour.layer = rt.newRect(m.tourGroup.get(), mc.edgeLeft, mc.edgeTop, mc.visibleWidth, mc.visibleHeight);
    tour.layer->fill = Color{0, 0, 0, 255};
    tour.layer->alpha = 0.5;
    tour.layer->isHitTestable = true;
    tour.layerTap = tour.layer->addTapListener(tapAction(m, [](MenusState& s) { return GoToStep(s); }));
    tour.layerTouch = tour.layer->addTouchListener(absorbTouch);
    tour.layer->role = Role::Dialog;
    tour.layer->accessibleName = "Guided tour";

    Group& callouts = *m.calloutGroup;
    tour.welcomeBox = rt.newImage(&callouts, "TextBox.png", 280, 237);
    place(*tour.welcomeBox, -110, 0);
    tour.logo = rt.newImage(&callouts, "MeridellLogo.png", 87, 49);
    tour.largeCallout = rt.newImage(&callouts, "menu_LargeBox.png", 145, 107);
    tour.largeCallout->alpha = 0;
    tour.smallCallout = rt.newImage(&callouts, "menu_SmallBox.png", 145, 67);
    tour.smallCallout->alpha = 0;
    tour.calloutText = centredTextBox(rt, callouts, 100, 107, "Helvetica", 14);
    tour.calloutText->color = kCalloutTextColor;
    tour.welcomeBody = centredTextBox(rt, callouts, 200, 200, "Helvetica", 14);
    tour.welcomeTitle = centredTextBox(rt, callouts, 200, 200, "Helvetica-Bold", 20);
    // A tap anywhere goes on; the callout's text is the control a keyboard or a screen reader
    // finds for it (its tap reaches the layer beneath).
    tour.calloutText->role = Role::Button;
    tour.welcomeBody->role = Role::Button;
    tour.welcomeTitle->role = Role::Heading;
    m.tour = tour;

    m.ctx.console.log("RunDirections TextBox made");
    return true;
}

bool GoToStep(MenusState& m) {
    Settings& settings = m.ctx.settings;
    const ContentMetrics& mc = m.ctx.metrics;
    settings.loadSettings();
    const auto step = settingText(settings.readLiveValue(std::string("DirectionStep")));
    if (!step || step->size() != 5 || step->compare(0, 4, "Step") != 0 || (*step)[4] < '0' || (*step)[4] > '7')
        return true;
    const int n = (*step)[4] - '0';
    TourObjects& t = m.tour;
    if (!t.layer || !m.calloutGroup) return true;

    if (n == 0 || n == 1 || n == 6 || n == 7) {
        m.tourGroup->toFront();
        m.calloutGroup->toFront();
    }
    // Callouts that point at the spine or the symptom image are placed from the content's
    // centre, as those are; the ones that point at the zoom button, the panel's tab and the menu
    // button keep the offset from that control's screen edge they have on a 3:2 screen, so
    // on wider screens they still point at it.
    Group& callouts = *m.calloutGroup;
    switch (n) {
        case 0:
            if (t.welcomeTitle) {
                setText(*t.welcomeTitle, "Welcome to the \n" + std::string(kAppName) + " App.", -110, 5);
                t.welcomeTitle->color = kWelcomeTextColor;
            }
            if (t.welcomeBody) {
                setText(*t.welcomeBody,
                        "Since this is your first time opening the app, we'll guide you through how to use it. \n "
                        "\nTap to Continue.",
                        -110, 60);
                t.welcomeBody->color = kWelcomeTextColor;
            }
            if (t.logo) place(*t.logo, -110, 70);
            place(callouts, mc.midX + 107, mc.midY);
            break;
        case 1:
            removeObject(t.welcomeBox);
            removeObject(t.welcomeTitle);
            removeObject(t.welcomeBody);
            removeObject(t.logo);
            showCallout(*t.largeCallout, true);
            setText(*t.calloutText, "Tap any of the vertebrae to see how it affects your body.", 0, 10);
            place(callouts, mc.midX + 107, mc.midY);
            break;
        case 2:
            t.largeCallout->alpha = 0;
            showCallout(*t.smallCallout, true);
            setText(*t.calloutText, "Tap to zoom in and out.", 5, 35);
            place(callouts, mc.edgeRight - 105, mc.edgeTop + 30);
            break;
        case 3:
            showCallout(*t.smallCallout, true);
            setText(*t.calloutText, "Double tap to zoom in and out.", 0, 25);
            place(callouts, mc.midX + 80, mc.midY - 50);
            break;
        case 4:
            showCallout(*t.smallCallout, false);
            setText(*t.calloutText, "Tap to zoom in and out.", 12, 35);
            place(callouts, mc.midX + 90, mc.midY + 30);
            break;
        case 5:
            showCallout(*t.smallCallout, false);
            setText(*t.calloutText, "Tap or swipe to read more.", 8, 33);
            place(callouts, mc.edgeLeft + 127, mc.midY + 86);
            break;
        case 6:
            t.smallCallout->alpha = 0;
            showCallout(*t.largeCallout, false);
            setText(*t.calloutText, "Tap to search conditions by body parts and symptoms.", 7, 18);
            place(callouts, mc.edgeLeft + 130, mc.edgeTop + 50);
            break;
        case 7:
            t.largeCallout->alpha = 0;
            t.smallCallout->alpha = 0;
            t.calloutText->setText("");
            t.calloutText->alpha = 0;
            break;
    }

    settings.setSetting(std::string("DirectionStep"), std::string("Step") + std::to_string(n + 1));
    settings.saveSettings();

    if (n == 7) {
        // The end: the layer clears and takes nothing more, and the chart shows C1.
        t.layer->alpha = 0;
        t.layer->removeListener(t.layerTap);
        t.layer->removeListener(t.layerTouch);
        t.layerTap = t.layerTouch = 0;
        if (m.chart.selectVertebra) m.chart.selectVertebra("C1");
        if (m.chart.atRest) m.chart.atRest();
    }
    m.ctx.console.log("Directions Step " + std::to_string(n));
    return true;
}

}  // namespace vl
