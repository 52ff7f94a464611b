#pragma once
// The clinic detail: the right half of a clinic list. Once a clinic has been chosen it shows
// the clinic's name above the picture of four action buttons; four invisible hit areas over
// the picture's quarters carry out the actions:
//
//   area (top-left corner, 100 x 45)   value      action
//   call     (midX + 24,  midY - 45)   link       vibrate, then the system opens "tel:" + link
//   book     (midX + 126, midY - 45)   guid       web overlay with the booking page
//   website  (midX + 24,  midY + 1)    enclosure  web overlay with the clinic's own page
//   map      (midX + 126, midY + 1)    googlemap  the system opens the map address
//
// The name is shown whole between the list frame and the screen's right edge, centred on
// midX + 121 (over the picture) with its top at midY - 80: one line at 18 when it fits,
// shrunk down to 12, then two lines at 12 below the same top.
//
// The areas take taps at all times. An action whose value is absent, or whose address has a
// scheme the action may not open (url_policy.h), does nothing visible and writes a console
// line: addresses come from a downloaded feed, so "javascript:", "file:" and the like never
// reach the system or the overlay, and a call is not dialled (nor the device vibrated) for a
// number that would not make a telephone link.
//
// The web overlay covers the visible screen less 25 on every side; behind it the dimmer (a
// black rectangle over the whole visible screen) goes to 80 % opacity, and the
// close button (CloseButton.png, just outside the overlay's top-right corner) shows. The
// dimmer only darkens: it has no touch behaviour, so touches pass through it.
//
// States: Empty (no clinic chosen: picture transparent, every action inert) -> Showing (a
// clinic chosen; another choice replaces the name and all four values) <-> Overlay (close
// button back to Showing). Leaving the scene ends every state.
//
// Handlers hold the detail through weak pointers only: a tap or timer that comes after the
// scene has gone does nothing.

#include <memory>
#include <optional>
#include <string>

#include "clinics/clinic_record.h"
#include "shell/app_context.h"

namespace vl {

class ClinicDetail : public std::enable_shared_from_this<ClinicDetail> {
public:
    explicit ClinicDetail(AppContext& ctx) : m_ctx(ctx) {}

    // The detail's items go into the scene's display at different layers; the list scene
    // calls these in its display order.
    void buildPicture(Group& group);       // the action picture, transparent
    void buildHitAreas(Group& group);      // the four areas
    void buildName(Group& group);          // the clinic name, empty
    void buildOverlayItems(Group& group);  // dimmer and close button, hidden

    // Shows a clinic: the picture becomes opaque, the name shows the record's title in full
    // and the four values are taken from the record (a field it lacks makes its value absent).
    void show(const ClinicRecord& record);

    // The actions, as the hit areas run them.
    void callClinic();
    void bookOnline();
    void visitWebsite();
    void openMap();
    // Cancels the web overlay, makes the dimmer transparent and hides the close button.
    void closeOverlay();

    bool hasClinic() const { return m_hasClinic; }
    // The overlay rectangle in content units.
    Box overlayRect() const;

    std::shared_ptr<ImageObject> picture() const { return m_picture; }
    std::shared_ptr<TextObject> name() const { return m_name; }
    std::shared_ptr<RectObject> dimmer() const { return m_dimmer; }
    std::shared_ptr<ImageObject> closeButton() const { return m_close; }

private:
    double nameRoom() const;
    void showName(const std::string& text);
    void showPage(const char* action, std::optional<std::string_view> page, const char* what);
    std::shared_ptr<RectObject> makeArea(Group& group, double left, double top, const char* name,
                                         void (ClinicDetail::*action)(), const char* accessibleName);

    AppContext& m_ctx;
    std::shared_ptr<ImageObject> m_picture;
    std::shared_ptr<TextObject> m_name;
    Point m_nameTop;  // the middle of the name's top edge, where it stays
    std::shared_ptr<RectObject> m_dimmer;
    std::shared_ptr<ImageObject> m_close;
    bool m_hasClinic = false;
    ClinicRecord m_clinic;  // the clinic shown (a copy: it keeps the list's text alive)
};

}  // namespace vl
