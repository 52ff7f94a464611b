#pragma once
// The display tree: groups, images, rectangles and texts.
//
// Objects are shared: a group owns its children through shared pointers, and anyone else
// (a timer, a tween, a handler) may hold one too. Removing an object detaches it; whoever
// still holds it keeps a valid, off-screen object, and changing it changes nothing on screen.
//
// Placement (every scene relies on it):
//   kind    reference point (x, y)         geometry in the object's own space
//   group   its origin                     none of its own; its children
//   image   its centre                     -w/2..w/2 by -h/2..h/2
//   rect    its top-left corner            0..w by 0..h
//   text    anchor fraction of its box      0..w by 0..h (w, h measured, or the box's)
//           (top-left at creation, then centre unless the caller names another anchor)
// Scale (negative mirrors) and rotation act about the reference point. The local transform
// is translate(x, y) * rotate(rotation) * scale(xScale, yScale) * translate(-reference).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/geometry.h"

namespace vl {

class Group;

enum class ObjectKind { Group, Image, Rect, Text };
const char* objectKindName(ObjectKind kind);

// What an object is to assistive technology and to keyboard focus (see accessibility.h).
// None: not described; the object is left out of the accessible objects.
enum class Role { None, Button, Text, Heading, List, ListItem, Dialog };
const char* roleName(Role role);

struct Color {
    int r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
};

// The properties a tween can drive.
enum class TweenProperty { Alpha, X, Y, XScale, YScale };

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    virtual ~DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    ObjectKind kind() const { return m_kind; }
    // Stable for the life of the object; a rebuilt scene shows new ones.
    std::uint64_t id() const { return m_id; }

    // Where the reference point lies in the parent's coordinates.
    double x = 0, y = 0;
    double xScale = 1, yScale = 1;
    double rotation = 0;  // degrees, clockwise on screen
    double alpha = 1;     // the object's own opacity, 0..1
    bool isVisible = true;
    // Lets the object (and, for a group, its children) take events even at opacity 0.
    bool isHitTestable = false;
    // The box in the object's own space that a finger hits, where it differs from what is
    // drawn: a small mark gets a finger-sized target around it, a drawing that reaches over a
    // neighbour gives way to it. Empty: the object's geometry. Groups have none.
    Box hitArea;
    // A name for inspection (the dump); empty when the app gives none.
    std::string name;
    // What a screen reader says the object is and calls it ("Menu", "C1, head, brain, ears").
    // Scenes set both on what a user taps or reads; the platform only reads them.
    Role role = Role::None;
    std::string accessibleName;
    // A list that scrolls under the finger offers the same scrolling to the keyboard: moves
    // its content by `dy` content units (positive shows what lies further down), kept in its
    // range. Empty for everything else.
    std::function<void(double dy)> accessibleScroll;

    Group* parent() const { return m_parent; }
    // Detaches the object from its group. Safe to call on an object that has none.
    void removeSelf();
    // Makes the object the last (topmost) child of its group.
    void toFront();
    // True when the chain of parents reaches the stage.
    bool onStage() const;

    // The reference point in the object's own geometry space (see the table above). Hit
    // testing reads both of these by kind without a virtual call (hit_test.cpp): a new
    // override must be added there too.
    virtual Point referencePoint() const { return {0, 0}; }
    // The object's own geometry box in its own space; groups have none (empty box).
    virtual Box localGeometry() const { return {}; }

    Affine localTransform() const;
    // From the object's own space to content space, through every ancestor.
    Affine contentTransform() const;
    // The content-space box around what the object covers (for a group, its children's).
    virtual Box contentBounds() const;
    // The content-space box around what a finger hits: the hit area where there is one,
    // else the drawing's bounds.
    Box hitBounds() const;
    // Sets the hit area to the given content-space box, as the object is placed now (it then
    // moves and scales with the object). An unturned object's area is exactly that box.
    void setHitAreaInContent(const Box& box);

    // Listeners. Each add returns an id; an object can have several of a kind, offered in
    // the order they were added. Removing during dispatch is safe.
    ListenerId addTouchListener(TouchHandler handler);
    ListenerId addTapListener(TapHandler handler);
    void removeListener(ListenerId id);
    void removeAllListeners();
    bool hasTouchListener() const { return !m_touch.empty(); }
    bool hasTapListener() const { return !m_tap.empty(); }
    // Whether this object or anything inside it has such a listener: kept up to date as
    // listeners come and go and objects move between groups, so that hit testing can pass
    // over a part of the tree in which nothing could take the event.
    bool subtreeHasTouchListener() const { return m_subtreeTouch > 0; }
    bool subtreeHasTapListener() const { return m_subtreeTap > 0; }
    // Offers the event to this object's listeners in order; true when one handled it.
    bool dispatchTouch(const TouchEvent& event);
    bool dispatchTap(const TapEvent& event);

    // Tween ownership: the newest tween started on a property owns it.
    std::uint64_t tweenOwner(TweenProperty p) const;
    void setTweenOwner(TweenProperty p, std::uint64_t tween) { m_tweenOwners[static_cast<int>(p)] = tween; }
    double property(TweenProperty p) const;
    void setProperty(TweenProperty p, double value);

protected:
    DisplayObject(ObjectKind kind, std::uint64_t id) : m_kind(kind), m_id(id) {}

private:
    friend class Group;
    template <class H>
    struct Listener {
        ListenerId id;
        std::shared_ptr<H> handler;
    };
    template <class H, class E>
    bool dispatchTo(std::vector<Listener<H>>& list, const E& event);
    // Adds to the subtree listener counts of this object and of every ancestor.
    void countSubtreeListeners(std::ptrdiff_t touch, std::ptrdiff_t tap);

    ObjectKind m_kind;
    std::uint64_t m_id;
    Group* m_parent = nullptr;
    std::vector<Listener<TouchHandler>> m_touch;
    std::vector<Listener<TapHandler>> m_tap;
    std::size_t m_subtreeTouch = 0, m_subtreeTap = 0;  // listeners here and in every descendant
    std::uint64_t m_tweenOwners[5] = {0, 0, 0, 0, 0};
};

using ObjectPtr = std::shared_ptr<DisplayObject>;

// An image mask for a group: the group's content shows only where the mask image is opaque.
// The mask is placed by its centre at (x, y) in the group's own space, at w by h.
struct GroupMask {
    std::string asset;
    double x = 0, y = 0, w = 0, h = 0;
};

class Group : public DisplayObject {
public:
    Group(std::uint64_t id, bool isStage = false) : DisplayObject(ObjectKind::Group, id), m_isStage(isStage) {}
    ~Group() override;

    // Appends the child on top, taking it out of any group it was in.
    void insert(const ObjectPtr& child);
    // Inserts at a position (0 = bottom); clamped to the number of children.
    void insertAt(std::size_t index, const ObjectPtr& child);
    void remove(DisplayObject* child);
    const std::vector<ObjectPtr>& children() const { return m_children; }
    std::size_t numChildren() const { return m_children.size(); }
    bool isStage() const { return m_isStage; }

    Box contentBounds() const override;

    std::shared_ptr<GroupMask> mask;  // none by default

    // Drops the listeners of this group and of everything in it (scene discard).
    void removeListenersDeep();

private:
    friend class DisplayObject;
    std::vector<ObjectPtr> m_children;
    bool m_isStage;
};

class ImageObject : public DisplayObject {
public:
    ImageObject(std::uint64_t id, std::string asset, double w, double h)
        : DisplayObject(ObjectKind::Image, id), m_asset(std::move(asset)), m_w(w), m_h(h) {}
    // The image name as the app asked for it (the variant is chosen when drawing).
    const std::string& asset() const { return m_asset; }
    double width() const { return m_w; }
    double height() const { return m_h; }
    Box localGeometry() const override { return {-m_w / 2, -m_h / 2, m_w, m_h}; }

private:
    std::string m_asset;
    double m_w, m_h;
};

class RectObject : public DisplayObject {
public:
    RectObject(std::uint64_t id, double w, double h) : DisplayObject(ObjectKind::Rect, id), m_w(w), m_h(h) {}
    double width() const { return m_w; }
    double height() const { return m_h; }
    Box localGeometry() const override { return {0, 0, m_w, m_h}; }
    Color fill{255, 255, 255, 255};

private:
    double m_w, m_h;
};

// Measures text for layout. The same metrics serve headless and on screen.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width in content units of one line of `text` (UTF-8) in `font` at `size` content units.
    virtual double lineWidth(const std::string& font, double size, const std::string& text) = 0;
    // Height of one line in content units.
    virtual double lineHeight(const std::string& font, double size) = 0;
};

class TextObject : public DisplayObject {
public:
    // A single-line label (boxWidth == 0) or a text box of boxWidth x boxHeight that wraps
    // its text inside its width and starts at its top.
    TextObject(std::uint64_t id, TextMeasurer& measurer, std::string text, std::string font, double size,
               double boxWidth = 0, double boxHeight = 0);

    const std::string& text() const { return m_text; }
    // Changes the text; the reference point stays where it is.
    void setText(std::string text);
    const std::string& font() const { return m_font; }
    double size() const { return m_size; }
    bool isBox() const { return m_boxW > 0; }
    // The lines as drawn: one for a label, the wrapped lines for a box.
    const std::vector<std::string>& lines() const { return m_lines; }
    double lineHeight() const { return m_lineHeight; }
    double width() const { return m_w; }
    double height() const { return m_h; }

    // The reference point as a fraction of the box: (0, 0) top-left, (0.5, 0.5) centre,
    // (0, 0.5) centre-left. Changing it keeps the object where it is on screen.
    void setAnchor(double ax, double ay);
    double anchorX() const { return m_ax; }
    double anchorY() const { return m_ay; }

    Point referencePoint() const override { return {m_ax * m_w, m_ay * m_h}; }
    Box localGeometry() const override { return {0, 0, m_w, m_h}; }

    Color color{255, 255, 255, 255};

private:
    void layout();

    TextMeasurer* m_measurer;
    std::string m_text, m_font;
    double m_size;
    double m_boxW, m_boxH;
    std::vector<std::string> m_lines;
    double m_lineHeight = 0, m_w = 0, m_h = 0;
    double m_ax = 0.5, m_ay = 0.5;
};

// Wraps `text` into lines no wider than `width` content units, breaking at blanks; explicit
// line feeds break too. A word wider than the width stands on its own line.
std::vector<std::string> wrapToWidth(TextMeasurer& measurer, const std::string& font, double size,
                                     const std::string& text, double width);

}  // namespace vl
