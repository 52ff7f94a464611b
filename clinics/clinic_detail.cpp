#include "clinics/clinic_detail.h"

#include "clinics/finder_screen.h"
#include "platform/services/url_policy.h"
#include "platform/ui/fitted_text.h"
#include "shell/finger_target.h"

#include <algorithm>

namespace vl {

void ClinicDetail::buildPicture(Group& group) {
    const ContentMetrics& m = m_ctx.metrics;
    m_picture = m_ctx.runtime.newImage(&group, "Find_Book.png", 224, 96);
    m_picture->x = m.midX + 123;
    m_picture->y = m.midY;
    m_picture->xScale = m_picture->yScale = 0.9;
    m_picture->alpha = 0;
}

// The action arrives as a member pointer, so the four buttons share this code. The rectangle has
// alpha 0, and isHitTestable keeps it answering taps all the same.
std::shared_ptr<RectObject> ClinicDetail::makeArea(Group& group, double left, double top, const char* name,
                                                   void (ClinicDetail::*action)(), const char* accessibleName) {
    auto area = m_ctx.runtime.newRect(&group, left, top, 100, 45);
    area->name = name;
    area->role = Role::Button;
    area->accessibleName = accessibleName;
    area->alpha = 0;
    area->isHitTestable = true;
    // The object must already be owned by a shared_ptr here: otherwise this pointer is empty and a
    // tap is taken without running its action.
    std::weak_ptr<ClinicDetail> weak = weak_from_this();
    area->addTapListener([weak, action](const TapEvent&) {
        if (auto self = weak.lock()) ((*self).*action)();
        return true;
    });
    return area;
}

void ClinicDetail::buildHitAreas(Group& group) {
    const ContentMetrics& m = m_ctx.metrics;
    // The picture, 224 x 96 at scale 0.9, covers about 202 x 86 around (midX + 123, midY). The
    // four areas of 100 x 45 span midX + 24 to midX + 226 and midY - 45 to midY + 46, one for each
    // quarter.
    makeArea(group, m.midX + 24, m.midY - 45, "CallClinic", &ClinicDetail::callClinic, "Call the clinic");
    makeArea(group, m.midX + 126, m.midY - 45, "BookOnline", &ClinicDetail::bookOnline, "Book online");
    makeArea(group, m.midX + 24, m.midY + 1, "VisitingWebsite", &ClinicDetail::visitWebsite, "Website");
    makeArea(group, m.midX + 126, m.midY + 1, "Map", &ClinicDetail::openMap, "Map");
}

void ClinicDetail::buildName(Group& group) {
    const ContentMetrics& m = m_ctx.metrics;
    // Made empty with its top at midY - 80; its reference point (the centre) is then moved
    // onto midX + 121, where it stays as the text changes.
    m_name = m_ctx.runtime.newText(&group, "", 0, m.midY - 80, "Helvetica-Bold", 18);
    m_name->color = kFinderOrange;
    m_name->x = m.midX + 121;
    m_name->role = Role::Heading;
    // showName() replaces the label object, so its place is remembered apart from it.
    m_nameTop = {m_name->x, m.midY - 80};
}

namespace {

constexpr double kNameMargin = 6;
constexpr double kListFrameRight = 240 - 100 + 260 * 0.9 / 2;  // Find_ListBox.png's right edge, from midX

}  // namespace

// The room for the name: as wide as lets it stay centred on its point between the list frame
// and the visible right edge.
double ClinicDetail::nameRoom() const {
    const ContentMetrics& m = m_ctx.metrics;
    const double left = m.midX - 240 + kListFrameRight + kNameMargin;
    const double right = m.edgeRight - kNameMargin;
    // The narrower side counts twice, as centred text spreads equally both ways. With edgeRight at
    // midX + 240, the left side has 121 - 23 = 98 and the right 234 - 121 = 113, so the room is
    // 196. A negative side gives 0.
    return 2 * std::max(0.0, std::min(m_nameTop.x - left, right - m_nameTop.x));
}

void ClinicDetail::showName(const std::string& text) {
    Group* group = m_name->parent();
    if (!group) return;
    // Made anew for each clinic, at the old one's place among its siblings, so that a long
    // name can become a two-line box.
    std::size_t index = 0;
    const auto& siblings = group->children();
    while (index < siblings.size() && siblings[index].get() != m_name.get()) ++index;
    auto name = newFittedText(m_ctx.runtime, group, text,
                              {.font = "Helvetica-Bold", .size = 18, .minSize = 12, .width = nameRoom()});
    name->color = m_name->color;
    name->role = Role::Heading;
    name->accessibleName = text;
    // Centred on its point as before; a second line grows downward, toward the picture.
    name->setAnchor(0.5, 0);
    name->x = m_nameTop.x;
    name->y = m_nameTop.y;
    // The old label goes first, so that the index found above is the gap it leaves.
    m_name->removeSelf();
    group->insertAt(index, name);
    m_name = name;
}

void ClinicDetail::buildOverlayItems(Group& group) {
    const ContentMetrics& m = m_ctx.metrics;
    m_dimmer = m_ctx.runtime.newRect(&group, m.edgeLeft, m.edgeTop, m.visibleWidth, m.visibleHeight);
    m_dimmer->fill = Color{0, 0, 0, 255};
    m_dimmer->alpha = 0;

    m_close = m_ctx.runtime.newImage(&group, "CloseButton.png", 57, 58);
    m_close->x = m.edgeRight - 25;
    m_close->y = m.edgeTop + 12;
    m_close->xScale = m_close->yScale = 0.4;
    m_close->isVisible = false;
    m_close->role = Role::Button;
    m_close->accessibleName = "Close the web site";
    // Drawn 23 units wide; hit in a finger-sized square from the screen's top down to the page.
    m_close->setHitAreaInContent({m_close->x - kFingerTarget / 2, m.edgeTop, kFingerTarget, kFingerTarget});
    std::weak_ptr<ClinicDetail> weak = weak_from_this();
    m_close->addTapListener([weak](const TapEvent&) {
        if (auto self = weak.lock()) self->closeOverlay();
        return true;
    });
}

Box ClinicDetail::overlayRect() const {
    const ContentMetrics& m = m_ctx.metrics;
    // 25 from every edge but the top, where the band above the page is as tall as the close
    // button's hit area.
    return Box{m.edgeLeft + 25, m.edgeTop + kFingerTarget, m.visibleWidth - 50, m.visibleHeight - 25 - kFingerTarget};
}

void ClinicDetail::show(const ClinicRecord& record) {
    m_hasClinic = true;
    if (m_picture) m_picture->alpha = 1;
    // A record without a title blanks the label, so the previous clinic's name does not linger.
    if (m_name) showName(std::string(record.title().value_or("")));
    m_clinic = record;
}

void ClinicDetail::callClinic() {
    // The record's link field carries the telephone number.
    const std::optional<std::string_view> telephone = m_clinic.link();
    if (!telephone) {
        m_ctx.console.log("CallClinic: no telephone number for this clinic");
        return;
    }
    // The number is appended byte for byte, spaces and punctuation included.
    const std::string address = "tel:" + std::string(*telephone);
    if (const UrlVerdict verdict = checkUrl(UrlAction::Call, address); !verdict.allowed) {
        m_ctx.console.log("CallClinic: not dialling \"" + printableForLog(address) +
                          "\": " + std::string(verdict.reason));
        return;
    }
    // Reached only once the address has passed the check, so a refused number gives no vibration.
    m_ctx.device.vibrate();
    if (!m_ctx.device.openURL(address))
        m_ctx.console.log("CallClinic: the system could not open \"" + printableForLog(address) + "\"");
}

void ClinicDetail::showPage(const char* action, std::optional<std::string_view> page, const char* what) {
    if (!page) {
        m_ctx.console.log(std::string(action) + ": no " + what + " for this clinic");
        return;
    }
    // Encoded before the check, so that the check judges the very string the overlay is given.
    const std::string address = encodeUrlForOpening(*page);
    if (const UrlVerdict verdict = checkUrl(UrlAction::WebOverlay, address); !verdict.allowed) {
        m_ctx.console.log(std::string(action) + ": not opening \"" + printableForLog(address) +
                          "\": " + std::string(verdict.reason));
        return;
    }
    // The dimmer is raised before the close button; the other way round it would cover the button.
    if (m_dimmer) {
        m_dimmer->alpha = 0.8;
        m_dimmer->toFront();
    }
    if (m_close) {
        m_close->isVisible = true;
        m_close->alpha = 1;
        m_close->toFront();
    }
    m_ctx.device.showWebOverlay(address, overlayRect());
}

void ClinicDetail::bookOnline() { showPage("BookOnline", m_clinic.guid(), "booking page"); }

void ClinicDetail::visitWebsite() { showPage("VisitingWebsite", m_clinic.enclosure(), "web page"); }

void ClinicDetail::openMap() {
    const std::optional<std::string_view> map = m_clinic.googlemap();
    if (!map) {
        m_ctx.console.log("Map: no map address for this clinic");
        return;
    }
    const std::string address = encodeUrlForOpening(*map);
    if (const UrlVerdict verdict = checkUrl(UrlAction::Map, address); !verdict.allowed) {
        m_ctx.console.log("Map: not opening \"" + printableForLog(address) + "\": " + std::string(verdict.reason));
        return;
    }
    if (!m_ctx.device.openURL(address))
        m_ctx.console.log("Map: the system could not open \"" + printableForLog(address) + "\"");
}

void ClinicDetail::closeOverlay() {
    m_ctx.device.cancelWebOverlay();
    if (m_dimmer) m_dimmer->alpha = 0;
    if (m_close) m_close->isVisible = false;
}

}  // namespace vl
