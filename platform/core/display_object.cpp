/*
 * Gives the display tree its behaviour: placing objects, ordering siblings, keeping listeners, and
 * laying out text. A group owns its children through shared pointers while each child points back
 * to its parent with a raw pointer, so inserting, removing and destroying must keep both
 * directions in step. Transforms are worked out afresh from an object's fields and its chain of
 * parents, so moving a group needs no update below it. Listener counts work the other way: they
 * are stored on each object for its whole subtree, and each change to a listener list or to
 * parentage passes the difference up to the root.
 */
#include "platform/core/display_object.h"

#include <algorithm>
#include <iterator>

namespace vl {

// The switch has no default; the return after it serves only a value outside the enumerators, and
// the same holds for the two name functions below.
const char* objectKindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Group: return "group";
        case ObjectKind::Image: return "image";
        case ObjectKind::Rect: return "rect";
        case ObjectKind::Text: return "text";
    }
    return "?";
}

const char* roleName(Role role) {
    switch (role) {
        case Role::None: return "none";
        case Role::Button: return "button";
        case Role::Text: return "text";
        case Role::Heading: return "heading";
        case Role::List: return "list";
        case Role::ListItem: return "listitem";
        case Role::Dialog: return "dialog";
    }
    return "?";
}

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

// When the parent holds the last reference, the object is destroyed before this returns, so a
// caller that goes on using it must hold its own pointer.
void DisplayObject::removeSelf() {
    if (m_parent) m_parent->remove(this);
}

// Reorders the sibling list directly instead of removing and inserting: the parent stays the same,
// so neither the back pointer nor the listener counts need touching. Being last means being drawn
// on top.
void DisplayObject::toFront() {
    if (!m_parent) return;
    auto& kids = m_parent->m_children;
    auto it = std::find_if(kids.begin(), kids.end(), [this](const ObjectPtr& p) { return p.get() == this; });
    if (it == kids.end()) return;
    // Keeps the object alive while the list does not hold it.
    ObjectPtr self = *it;
    kids.erase(it);
    kids.push_back(std::move(self));
}

// A detached subtree also has a topmost object, so reaching the root is not enough: it must be the
// group marked as the stage.
bool DisplayObject::onStage() const {
    const DisplayObject* o = this;
    while (o->m_parent) o = o->m_parent;
    return o->m_kind == ObjectKind::Group && static_cast<const Group*>(o)->isStage();
}

Affine DisplayObject::localTransform() const {
    // translate(x, y) * rotate * scale * translate(-ref), written out: hit testing and drawing
    // ask for it for every object on every event and frame, and most objects are not turned,
    // so the turn's sine and cosine are only looked up for those that are.
    const Point ref = referencePoint();
    Affine m = Affine::scaling(xScale, yScale);
    if (rotation != 0) {
        const Affine r = Affine::rotationDegrees(rotation);
        m = {r.a * xScale, r.b * xScale, r.c * yScale, r.d * yScale, 0, 0};
    }
    // Chosen so that the reference point lands exactly on (x, y). With x = 100, xScale = 2, no
    // rotation and a reference point at 10, tx is 100 - 20 = 80, and the point maps to 2 * 10 + 80
    // = 100.
    m.tx = x - (m.a * ref.x + m.c * ref.y);
    m.ty = y - (m.b * ref.x + m.d * ref.y);
    return m;
}

Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    // Each parent multiplies from the left, so a point passes through the object's own transform
    // first and the root's last.
    for (const Group* p = m_parent; p; p = p->m_parent) m = p->localTransform() * m;
    return m;
}

Box DisplayObject::contentBounds() const { return contentTransform().mapBox(localGeometry()); }

Box DisplayObject::hitBounds() const {
    if (!hitArea.empty() && m_kind != ObjectKind::Group) return contentTransform().mapBox(hitArea);
    return contentBounds();
}

// Stores the box in the object's own coordinates, so the hit area later moves and scales with it.
// Position, scale and parent must therefore be set before the call: at scale 0.4, a box 40 units
// wide is stored as 100 wide. When the transform has no inverse, as at scale 0, the previous hit
// area stays.
void DisplayObject::setHitAreaInContent(const Box& box) {
    if (const auto toOwn = contentTransform().inverse()) hitArea = toOwn->mapBox(box);
}

namespace {
// Numbers start at 1, which leaves 0 free to mean "no listener", as the menus' state uses it.
// Touch and tap listeners of all objects share the sequence, so an id alone tells which entry to
// remove.
ListenerId nextListenerId() {
    static ListenerId next = 0;
    return ++next;
}
}  // namespace

// Adds signed differences to this object and all its ancestors. The counts are unsigned, hence the
// casts that let a negative difference subtract.
void DisplayObject::countSubtreeListeners(std::ptrdiff_t touch, std::ptrdiff_t tap) {
    if (touch == 0 && tap == 0) return;
    for (DisplayObject* o = this; o; o = o->m_parent) {
        o->m_subtreeTouch = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(o->m_subtreeTouch) + touch);
        o->m_subtreeTap = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(o->m_subtreeTap) + tap);
    }
}

ListenerId DisplayObject::addTouchListener(TouchHandler handler) {
    const ListenerId id = nextListenerId();
    // The handler sits behind a shared pointer so that the snapshot taken during dispatch keeps a
    // closure alive even when it removes itself while running.
    m_touch.push_back({id, std::make_shared<TouchHandler>(std::move(handler))});
    countSubtreeListeners(1, 0);
    return id;
}

ListenerId DisplayObject::addTapListener(TapHandler handler) {
    const ListenerId id = nextListenerId();
    m_tap.push_back({id, std::make_shared<TapHandler>(std::move(handler))});
    countSubtreeListeners(0, 1);
    return id;
}

void DisplayObject::removeListener(ListenerId id) {
    // Taken out before they are destroyed, so that the counts are right when a handler's
    // destructor reaches back into the tree.
    std::vector<Listener<TouchHandler>> touch;
    std::vector<Listener<TapHandler>> tap;
    auto takeOut = [id](auto& list, auto& out) {
        // Stable, because the remaining listeners must keep the order in which they are offered
        // events. An unknown id takes out nothing and leaves the counts alone.
        auto it = std::stable_partition(list.begin(), list.end(), [id](const auto& l) { return l.id != id; });
        out.assign(std::make_move_iterator(it), std::make_move_iterator(list.end()));
        list.erase(it, list.end());
    };
    takeOut(m_touch, touch);
    takeOut(m_tap, tap);
    countSubtreeListeners(-static_cast<std::ptrdiff_t>(touch.size()), -static_cast<std::ptrdiff_t>(tap.size()));
}

void DisplayObject::removeAllListeners() {
    // Move the lists out first: destroying a handler may drop the last reference to
    // something that in turn touches this object.
    auto touch = std::move(m_touch);
    auto tap = std::move(m_tap);
    auto scroll = std::move(accessibleScroll);
    m_touch.clear();
    m_tap.clear();
    accessibleScroll = nullptr;
    countSubtreeListeners(-static_cast<std::ptrdiff_t>(touch.size()), -static_cast<std::ptrdiff_t>(tap.size()));
}

// Offers the event in the order of adding and stops at the first handler that returns true. A
// listener added by a handler is not in the snapshot and first hears the next event. The object
// must outlive the call, since its list is read again before each further listener.
template <class H, class E>
bool DisplayObject::dispatchTo(std::vector<Listener<H>>& list, const E& event) {
    // A handler may add or remove listeners (even destroy its own closure by removing
    // itself): iterate over a snapshot and skip entries removed meanwhile.
    const auto snapshot = list;
    for (const auto& l : snapshot) {
        const bool still = std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == l.id; });
        if (!still) continue;
        if ((*l.handler)(event)) return true;
    }
    return false;
}

bool DisplayObject::dispatchTouch(const TouchEvent& event) { return dispatchTo(m_touch, event); }
bool DisplayObject::dispatchTap(const TapEvent& event) { return dispatchTo(m_tap, event); }

// The property's enumerator value is the array index, so the enumerators' order and the array's
// size belong together.
std::uint64_t DisplayObject::tweenOwner(TweenProperty p) const { return m_tweenOwners[static_cast<int>(p)]; }

double DisplayObject::property(TweenProperty p) const {
    switch (p) {
        case TweenProperty::Alpha: return alpha;
        case TweenProperty::X: return x;
        case TweenProperty::Y: return y;
        case TweenProperty::XScale: return xScale;
        case TweenProperty::YScale: return yScale;
    }
    return 0;
}

void DisplayObject::setProperty(TweenProperty p, double value) {
    switch (p) {
        // Only opacity is limited: a tween that overshoots to 1.2 stores 1, while position and
        // scale may take values outside their end points.
        case TweenProperty::Alpha: alpha = std::clamp(value, 0.0, 1.0); break;
        case TweenProperty::X: x = value; break;
        case TweenProperty::Y: y = value; break;
        case TweenProperty::XScale: xScale = value; break;
        case TweenProperty::YScale: yScale = value; break;
    }
}

// ---- Group ----

Group::~Group() {
    // Children held elsewhere outlive the group, and their raw back pointers would otherwise
    // dangle.
    for (auto& child : m_children) child->m_parent = nullptr;
}

// The index counts positions after the child has left its old place. In a group of A, B, C,
// inserting A at 1 gives B, A, C. Refused calls return before anything is detached, so they leave
// the tree unchanged.
void Group::insertAt(std::size_t index, const ObjectPtr& child) {
    if (!child || child.get() == this) return;
    // A group cannot go inside its own subtree.
    for (const Group* p = this; p; p = p->m_parent)
        if (p == child.get()) return;
    ObjectPtr keep = child;  // removal from the old parent must not destroy it
    child->removeSelf();
    // Clamped after the removal, which may have shortened this very list: re-inserting one of
    // three children at the end passes 3, but only 2 remain.
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->m_parent = this;
    countSubtreeListeners(static_cast<std::ptrdiff_t>(keep->m_subtreeTouch),
                          static_cast<std::ptrdiff_t>(keep->m_subtreeTap));
}

void Group::insert(const ObjectPtr& child) { insertAt(m_children.size(), child); }

// Does nothing for an object that is not a direct child. The child keeps its own subtree counts,
// so a later insert can add them to the new ancestors.
void Group::remove(DisplayObject* child) {
    auto it =
        std::find_if(m_children.begin(), m_children.end(), [child](const ObjectPtr& p) { return p.get() == child; });
    if (it == m_children.end()) return;
    ObjectPtr keep = *it;  // lives until this function returns, even if nobody else holds it
    m_children.erase(it);
    keep->m_parent = nullptr;
    countSubtreeListeners(-static_cast<std::ptrdiff_t>(keep->m_subtreeTouch),
                          -static_cast<std::ptrdiff_t>(keep->m_subtreeTap));
}

// Unites the children's boxes in content space, skipping those not visible; opacity plays no part,
// and neither does the group's mask.
Box Group::contentBounds() const {
    Box all;
    for (const auto& child : m_children)
        if (child->isVisible) all = all.united(child->contentBounds());
    return all;
}

void Group::removeListenersDeep() {
    removeAllListeners();
    // Copy: dropping a listener may run destructors that change the tree.
    const auto kids = m_children;
    for (const auto& child : kids) {
        if (child->kind() == ObjectKind::Group)
            static_cast<Group&>(*child).removeListenersDeep();
        else
            child->removeAllListeners();
    }
}

// ---- Text ----

TextObject::TextObject(std::uint64_t id, TextMeasurer& measurer, std::string text, std::string font, double size,
                       double boxWidth, double boxHeight)
    : DisplayObject(ObjectKind::Text, id),
      m_measurer(&measurer),
      m_text(std::move(text)),
      m_font(std::move(font)),
      m_size(size),
      m_boxW(boxWidth),
      m_boxH(boxHeight) {
    // Needs the measurer now and again at each setText, so the measurer must outlive the object.
    layout();
}

void TextObject::setText(std::string text) {
    m_text = std::move(text);
    layout();
}

void TextObject::setAnchor(double ax, double ay) {
    // Keep the box where it is: move the reference point by the change of its offset,
    // taken through scale and rotation.
    const Affine turn = Affine::rotationDegrees(rotation) * Affine::scaling(xScale, yScale);
    // With width 100 at scale 1 and no rotation, going from anchor 0.5 to 0 gives -50, so x = 200
    // becomes 150, where the left edge already was.
    const Point delta = turn.apply({(ax - m_ax) * m_w, (ay - m_ay) * m_h});
    x += delta.x;
    y += delta.y;
    m_ax = ax;
    m_ay = ay;
}

void TextObject::layout() {
    m_lineHeight = m_measurer->lineHeight(m_font, m_size);
    if (m_boxW > 0) {
        m_lines = wrapToWidth(*m_measurer, m_font, m_size, m_text, m_boxW);
        m_w = m_boxW;
        // A fixed box height wins even when the lines need more or less; otherwise three lines of
        // height 20 give 60.
        m_h = m_boxH > 0 ? m_boxH : m_lineHeight * static_cast<double>(m_lines.size());
    } else {
        // Without a box width the text stays a single line, and line breaks in it are not split.
        m_lines = {m_text};
        m_w = m_measurer->lineWidth(m_font, m_size, m_text);
        m_h = m_lineHeight;
    }
}

// Fills lines greedily, paragraph by paragraph. With characters 10 wide and a width of 70, "one
// two three" gives "one two", which fits exactly, then "three". Blanks leading a paragraph are
// dropped, while repeated blanks inside a line are kept.
std::vector<std::string> wrapToWidth(TextMeasurer& measurer, const std::string& font, double size,
                                     const std::string& text, double width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        std::size_t pos = 0;
        bool any = false;
        while (pos <= para.size()) {
            std::size_t blank = para.find(' ', pos);
            if (blank == std::string::npos) blank = para.size();
            const std::string word = para.substr(pos, blank - pos);
            pos = blank + 1;
            if (word.empty() && blank == para.size() && !any) break;
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The check for an empty line lets a word wider than the box stand whole on its own
            // line, since words are never broken.
            if (!line.empty() && measurer.lineWidth(font, size, candidate) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            any = true;
        }
        // Runs for empty paragraphs too, so blank lines survive and even an empty text yields one
        // line.
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace vl
