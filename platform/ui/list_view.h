#pragma once
// A scrolling list view: a column of rows made once, up front, that follows the finger
// vertically, glides on after a flick and springs back when it is let go beyond an end.
//
// Display tree (placement as in display_object.h):
//
//   view     group at (left, top) in the parent; never scrolls; carries the mask if one is
//   │        given and the one touch listener of the list
//   └── content   group at (0, offset) in the view: offset 0 at rest, negative scrolled down
//       ├── row 1  group at (0, 0): background (image or rectangle), then what the renderer made
//       ├── row 2  group at (0, rowHeight)
//       └── ...
//
// Range. At rest the content's origin lies at `top` in the parent (offset 0). Scrolled to its
// end, the bottom edge of the last row lies at top + height - bottom in the parent; a list
// shorter than that does not scroll at all (both ends are the rest position).
//
// Touch state machine (one finger at a time: a finger that lands while another drags takes over):
//
//   state      event                          effect                                   next
//   any        began on the view              stop where it is, remember the row       drag
//                                              under the finger, report Press
//   drag       moved                          follow the finger's vertical travel,     drag
//                                              at half the travel beyond either end;
//                                              report Cancel once the finger has gone
//                                              10 units or more from where it landed
//   drag       ended / cancelled, a press     speed := 0, report Release (and call     spring or idle
//                                              the release handler)
//   drag       ended / cancelled, no press    report Cancel if a row was pressed       spring, glide or idle
//   glide      frame                          move by speed x frame time, speed x 0.9; spring or idle
//                                              beyond an end: spring; |speed| < 0.01: idle
//   spring     frame                          out-quadratic over 400 ms to the end     idle at the end
//
// A press: the touch ends or is cancelled inside the bounds of the row it landed on, and the
// finger has never gone 10 units or more vertically from where it landed (so it is less than
// 10 units either way at the release; a drag that wanders back still only scrolls). The
// release speed is what the list moved per millisecond over the last frame of the drag, so a
// finger that stopped before lifting leaves no glide. A list released beyond an end springs
// back at once, whatever its speed.
//
// Lifetime. The view's touch listener owns the list view; the list view holds its view group
// only weakly, so discarding the view (or dropping its listeners) frees everything and leaves
// no cycle. Callers may keep a shared pointer to the list view as well. While it moves, a
// frame listener on the runtime drives it; it is removed when the list comes to rest or is
// freed. The runtime must outlive the list view, as it outlives every display object.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/runtime.h"

namespace vl {

enum class ListViewPhase {
    Press,    // a finger landed on the row
    Release,  // the touch ended as a press of the row
    Cancel,   // the touch on the row became a scroll or ended elsewhere
};

const char* listViewPhaseName(ListViewPhase phase);

// One row of the list.
struct ListViewRow {
    int id = 0;                    // position in the list, counted from 1
    std::string text;              // the data text the row was made from
    std::shared_ptr<Group> group;  // the row's display group (inside the content group)
};

// What a row handler receives: the phase, the row (the event's target) and the finger's event.
struct ListViewRowEvent {
    ListViewPhase phase = ListViewPhase::Press;
    const ListViewRow& target;
    TouchEvent touch;
};

// What the row renderer is given to fill one row: the row's group (its background is already
// in it, at the bottom), its id and text and its size.
struct ListViewRowContext {
    Runtime& runtime;
    Group& group;
    int id;
    const std::string& text;
    double width, height;
};

struct ListViewDefaults {
    static constexpr double kFrictionPerFrame = 0.9;  // speed factor each frame of a glide
};

struct ListViewOptions {
    // One row per text, in order.
    std::vector<std::string> data;

    // The viewport, in the parent's coordinates. `top` is the list's resting position;
    // `height` is where the range ends (see Range above); `width` is the rows' width.
    double left = 0, top = 0, width = 0, height = 0;
    // Margin kept below the last row when the list is scrolled to its end.
    double bottom = 0;

    // Row size and background. With `rowImage` the background is that image at rowWidth by
    // rowHeight with its top-left corner at the row's origin (`rowPressedImage` replaces it
    // while the row is pressed, when given). Otherwise, with `rowColor`, a rectangle of that
    // colour (`rowPressedColor` while pressed). rowWidth 0 means the viewport's width.
    double rowWidth = 0, rowHeight = 40;
    std::string rowImage, rowPressedImage;
    std::optional<Color> rowColor, rowPressedColor;

    // The factor the glide's speed is multiplied by each frame (0.9 unless a list asks for
    // another: a smaller factor stops a flick sooner).
    double frictionPerFrame = ListViewDefaults::kFrictionPerFrame;

    // Clips the view to this image, stretched over the viewport. Touches that land outside the
    // viewport are then left to whatever lies beneath, since clipped rows are not on screen.
    std::string maskImage;

    // Called once for each row when the list is made, in order.
    std::function<void(const ListViewRowContext&)> onRowRender;
    // Every phase of a touch on a row.
    std::function<void(const ListViewRowEvent&)> onRowTouch;
    // The release handler: called once for each press (after onRowTouch's Release).
    std::function<void(const ListViewRowEvent&)> onRowRelease;
};

class ListView : public std::enable_shared_from_this<ListView> {
public:
    static constexpr double kPressSlop = 10;  // content units of vertical travel
    static constexpr double kFrictionPerFrame = ListViewDefaults::kFrictionPerFrame;
    static constexpr double kStopSpeed = 0.01;        // units per ms
    static constexpr double kSpringBackMs = 400;      // out-quadratic
    static constexpr double kOverscrollFactor = 0.5;  // list travel per finger travel beyond an end

    enum class Motion { Idle, Dragging, Gliding, SpringingBack };

    // Makes the list with every row in `parent` (null: the stage).
    static std::shared_ptr<ListView> create(Runtime& runtime, Group* parent, ListViewOptions options);
    ~ListView();
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    // The view group (null once it has been freed).
    std::shared_ptr<Group> view() const { return m_view.lock(); }
    const std::shared_ptr<Group>& content() const { return m_content; }
    const std::vector<ListViewRow>& rows() const { return m_rows; }
    // The row with `id` (from 1), or null.
    const ListViewRow* row(int id) const;

    // Where the content's origin lies in the parent: `top` at rest.
    double contentY() const;
    // The range of contentY(): restY() at the top end, endY() scrolled to the bottom end.
    double restY() const { return m_options.top; }
    double endY() const { return m_options.top + m_minOffset; }
    double contentHeight() const { return m_contentHeight; }

    Motion motion() const { return m_motion; }
    // Units per ms, positive when the content moves down; the glide's speed or the last
    // speed measured during a drag.
    double speed() const { return m_speed; }

    // Scrolls at once by `dy` content units (positive shows rows further down), kept inside the
    // range and stopping any glide; what the keyboard's arrow keys do. Ignored while a finger
    // drags the list. The view group offers it as its accessibleScroll.
    void scrollBy(double dy);

    // Detaches the view from its parent and drops its listeners, stopping any motion.
    void removeSelf();

private:
    ListView(Runtime& runtime, ListViewOptions options);
    void build(Group* parent);
    bool onTouch(const TouchEvent& event);
    void onFrame(const FrameEvent& event);
    void startFrames();
    void stopFrames();
    void stop();
    void startSpringBack(double now);
    void setPressedLook(int rowId, bool pressed);
    void report(ListViewPhase phase, int rowId, const TouchEvent& event);
    bool beyondEnd() const;
    double clampedOffset() const;
    // Moves the content by a finger travel of `dy` (view units), at half speed beyond the ends.
    void dragBy(double dy);
    int rowAt(Point contentPoint) const;
    std::optional<Point> toView(Point contentPoint) const;

    Runtime& m_runtime;
    ListViewOptions m_options;
    std::weak_ptr<Group> m_view;
    std::shared_ptr<Group> m_content;
    std::vector<ListViewRow> m_rows;
    std::vector<std::shared_ptr<DisplayObject>> m_backgrounds, m_pressedBackgrounds;
    double m_contentHeight = 0;
    double m_minOffset = 0;  // offset at the bottom end (<= 0)

    Motion m_motion = Motion::Idle;
    double m_speed = 0;
    // The drag under way.
    int m_touchId = -1;
    int m_pressedRow = 0;                         // row the finger landed on (0: none), until it stops counting
    double m_fingerY = 0;                         // last finger y, view units
    double m_sampleOffset = 0, m_sampleTime = 0;  // for the per-frame speed
    // The glide and the spring-back.
    double m_lastFrameTime = 0;
    double m_springFrom = 0, m_springTo = 0, m_springStart = 0;
    std::shared_ptr<ListenerId> m_frameListener;  // set while frames drive the list
};

}  // namespace vl
