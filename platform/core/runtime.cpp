/*
 * Moves an app through time and feeds it input. A backend calls advanceTo, which repeatedly runs
 * whichever comes first, the earliest timer or the next frame, and passes in touches and keys,
 * which go to the app's handlers. Those handlers may add or remove timers, listeners and objects
 * while they run, so dispatch works on copies, shared pointers and fresh searches instead of
 * iterators into the live lists. A hold is tested before anything else in advanceTo, touch and
 * key, and stops or diverts all three. The factories register what they make through weak
 * pointers, and a digest of the tree tells whether the picture has changed.
 */
#include "platform/core/runtime.h"

#include <algorithm>
#include <cmath>

#include "platform/core/hit_test.h"

namespace vl {

// The stage takes id 1. This relies on m_nextObject being declared before m_stage in the class, so
// that it is already 0 when the stage is built.
Runtime::Runtime(TextMeasurer& measurer)
    : m_measurer(measurer), m_stage(std::make_shared<Group>(++m_nextObject, true)) {
    m_stage->name = "stage";
}

Runtime::~Runtime() {
    // Break every cycle a handler may have made (object -> handler -> state -> object) so
    // that everything the app built is freed with the runtime.
    for (auto& weak : m_objects)
        if (auto o = weak.lock()) o->removeAllListeners();
    // The stage was not made through adopt(), so the loop over m_objects does not reach it.
    m_stage->removeListenersDeep();
    m_frameListeners.clear();
    m_keyListeners.clear();
    // Destroying a callback destroys what it captured, and such a destructor could call back into
    // the runtime. Emptying a local vector leaves m_timers empty and usable meanwhile.
    auto timers = std::move(m_timers);
    timers.clear();
    m_tweens.clear();
    onDraw = nullptr;
    onUnhandledKey = nullptr;
    inputModal = nullptr;
    pointOnOverlay = nullptr;
    held = nullptr;
    settleHold = nullptr;
    onHeldBack = nullptr;
}

// ---- clock ----

std::uint64_t Runtime::after(double ms, std::function<void()> callback) {
    m_timers.push_back({m_now + std::max(0.0, ms), ++m_nextTimer, std::move(callback)});
    return m_nextTimer;
}

// Searches the whole list again after each callback, since a callback may have added timers. Those
// get a seq above `limit` and are left for the next pass, so a callback that calls after(0, ...)
// cannot keep this pass going.
void Runtime::runTimerPass() {
    // Only timers that exist when the pass begins may run in it.
    const std::uint64_t limit = m_nextTimer;
    while (true) {
        auto best = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->due > m_now || it->seq > limit) continue;
            if (best == m_timers.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
                best = it;
        }
        if (best == m_timers.end()) return;
        // Take the callback out and erase the entry before calling: after() inside the callback
        // may reallocate m_timers and invalidate `best`.
        auto callback = std::move(best->callback);
        m_timers.erase(best);
        callback();
    }
}

void Runtime::runFrame(double time) {
    ++m_frame;
    const FrameEvent event{time, m_frame};
    // The copy shares ownership of each handler, so one that removes itself stays alive until it
    // returns. A listener added during the frame first runs in the next one; the search below
    // skips a listener that an earlier handler has just removed.
    const auto snapshot = m_frameListeners;
    for (const auto& [id, handler] : snapshot) {
        const bool still = std::any_of(m_frameListeners.begin(), m_frameListeners.end(),
                                       [id = id](const auto& l) { return l.first == id; });
        if (still) (*handler)(event);
    }
    m_tweens.step(time);
    if (onDraw) onDraw();
}

void Runtime::advanceTo(double time) {
    while (true) {
        // Tested on every turn, because a timer or frame run by this loop can itself begin a hold.
        // The early return then leaves m_now at the last thing that ran, not at `time`.
        if (isHeld()) {
            if (!settleHold) return;
            // settleHold has to make held() answer no; otherwise this loop never gets past the
            // hold.
            settleHold();
            continue;
        }
        if (dropLateFrames) {
            // With time = 1000 and m_frame = 10, behind is 60 - 1 = 59, so the next frame is
            // number 60, due at exactly 1000 ms. Skipped frames still count in frameCount().
            const int behind = static_cast<int>(std::floor(time * 60.0 / 1000.0)) - 1;
            if (behind > m_frame) m_frame = behind;
        }
        const double nextFrame = static_cast<double>(m_frame + 1) * 1000.0 / 60.0;
        double nextTimer = INFINITY;
        for (const auto& t : m_timers) nextTimer = std::min(nextTimer, t.due);
        const double next = std::min(nextFrame, nextTimer);
        if (next > time) break;
        // A callback sees its own due time as now(), not the target time, so timers it makes are
        // measured from there. The max keeps the clock from stepping back for an overdue item.
        m_now = std::max(m_now, next);
        if (nextTimer <= nextFrame)
            runTimerPass();
        else
            runFrame(nextFrame);
    }
    m_now = std::max(m_now, time);
}

double Runtime::nextTimerTime() const {
    double next = INFINITY;
    for (const auto& t : m_timers) next = std::min(next, t.due);
    return next;
}

double Runtime::nextWakeTime() const {
    double next = nextTimerTime();
    if (!m_frameListeners.empty() || m_tweens.running() > 0)
        next = std::min(next, static_cast<double>(m_frame + 1) * 1000.0 / 60.0);
    return next;
}

namespace {

// FNV-1a over the bytes of the values drawing reads.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        // Hashes the raw bytes, so pass only types without padding: padding bytes may differ
        // between equal values and would report a change that is not there.
        bytes(&v, sizeof v);
    }
    void color(const Color& c) {
        value(c.r);
        value(c.g);
        value(c.b);
        value(c.a);
    }
    void text(const std::string& s) {
        // The length marks where the string ends, so bytes cannot shift between a string and what
        // follows it and give the same digest.
        value(s.size());
        bytes(s.data(), s.size());
    }
};

// Walks the tree in child order, so a reorder changes the digest. The id makes an object replaced
// by an identical one count as a change too. A new property that drawing reads must be added here,
// or changes to it go unnoticed.
void digestObject(Digest& d, const DisplayObject& o) {
    d.value(o.id());
    d.value(o.x);
    d.value(o.y);
    d.value(o.xScale);
    d.value(o.yScale);
    d.value(o.rotation);
    d.value(o.alpha);
    d.value(o.isVisible);
    switch (o.kind()) {
        case ObjectKind::Group: {
            const auto& g = static_cast<const Group&>(o);
            d.value(g.mask.get());
            if (g.mask) {
                d.text(g.mask->asset);
                d.value(g.mask->x);
                d.value(g.mask->y);
                d.value(g.mask->w);
                d.value(g.mask->h);
            }
            // The count separates nestings that list the same objects: a group holding rects a and
            // b, and a group holding a with b beside it, would otherwise feed the same sequence.
            d.value(g.numChildren());
            for (const auto& child : g.children()) digestObject(d, *child);
            break;
        }
        case ObjectKind::Rect: d.color(static_cast<const RectObject&>(o).fill); break;
        case ObjectKind::Text: {
            const auto& t = static_cast<const TextObject&>(o);
            d.text(t.text());
            d.color(t.color);
            d.value(t.anchorX());
            d.value(t.anchorY());
            break;
        }
        case ObjectKind::Image: break;  // asset and size are fixed when it is made
    }
}

}  // namespace

std::uint64_t Runtime::pictureDigest() const {
    Digest d;
    digestObject(d, *m_stage);
    return d.h;
}

bool Runtime::needsRedraw() const { return m_redrawMarked || pictureDigest() != m_presentedDigest; }

// Call this right after drawing, before app code runs again: a change made in between would be
// recorded as already presented.
void Runtime::clearRedraw() {
    m_presentedDigest = pictureDigest();
    m_redrawMarked = false;
}

ListenerId Runtime::addFrameListener(FrameHandler handler) {
    // Frame and key listeners draw ids from one counter, so an id given to the wrong remove
    // function matches nothing.
    m_frameListeners.emplace_back(++m_nextListener, std::make_shared<FrameHandler>(std::move(handler)));
    return m_nextListener;
}

void Runtime::removeFrameListener(ListenerId id) {
    std::erase_if(m_frameListeners, [id](const auto& l) { return l.first == id; });
}

std::uint64_t Runtime::tween(const std::shared_ptr<DisplayObject>& target, TweenSpec params) {
    return m_tweens.start(target, std::move(params), m_now);
}

// ---- display tree ----

template <class T>
std::shared_ptr<T> Runtime::adopt(Group* parent, std::shared_ptr<T> object) {
    (parent ? parent : m_stage.get())->insert(object);
    // The weak entry does not keep the object alive; it only lets the destructor reach objects
    // that have left the tree but are still held by a handler.
    m_objects.push_back(object);
    // Keep the registry from growing without bound between collections.
    if (m_objects.size() > 4096 && m_objects.size() % 4096 == 0) collectGarbage();
    return object;
}

std::shared_ptr<Group> Runtime::newGroup(Group* parent) {
    return adopt(parent, std::make_shared<Group>(++m_nextObject));
}

std::shared_ptr<ImageObject> Runtime::newImage(Group* parent, std::string asset, double width, double height) {
    return adopt(parent, std::make_shared<ImageObject>(++m_nextObject, std::move(asset), width, height));
}

std::shared_ptr<RectObject> Runtime::newRect(Group* parent, double left, double top, double width, double height) {
    auto r = std::make_shared<RectObject>(++m_nextObject, width, height);
    r->x = left;
    r->y = top;
    return adopt(parent, std::move(r));
}

std::shared_ptr<TextObject> Runtime::newText(Group* parent, std::string text, double left, double top, std::string font,
                                             double size) {
    auto t = std::make_shared<TextObject>(++m_nextObject, m_measurer, std::move(text), std::move(font), size);
    // x and y place the reference point, here the centre: a label 80 wide with left = 100 gets x =
    // 140. The size is known only once the text object exists.
    t->x = left + t->width() / 2;
    t->y = top + t->height() / 2;
    return adopt(parent, std::move(t));
}

std::shared_ptr<TextObject> Runtime::newTextBox(Group* parent, std::string text, double left, double top, double width,
                                                double height, std::string font, double size) {
    auto t =
        std::make_shared<TextObject>(++m_nextObject, m_measurer, std::move(text), std::move(font), size, width, height);
    t->x = left + t->width() / 2;
    t->y = top + t->height() / 2;
    return adopt(parent, std::move(t));
}

void Runtime::collectGarbage() {
    // Frees no object, only drops the entries of those already gone.
    std::erase_if(m_objects, [](const auto& w) { return w.expired(); });
}

std::size_t Runtime::liveObjects() {
    collectGarbage();
    return m_objects.size();
}

// ---- input ----

void Runtime::heldTouch(int touchId, TouchPhase phase, double x, double y) {
    auto state = std::find_if(m_touches.begin(), m_touches.end(), [touchId](const auto& s) { return s.id == touchId; });
    if (phase == TouchPhase::Began) {
        if (state != m_touches.end()) m_touches.erase(state);
        m_touches.push_back({touchId, x, y});
        // The mark outlives the hold: if the hold ends first, touch() goes on swallowing this
        // touch until it ends.
        m_touches.back().held = true;
        return;
    }
    if (state == m_touches.end()) return;
    if (std::hypot(x - state->startX, y - state->startY) > kTapSlop) state->strayed = true;
    // Needs a touch that began during the hold, so releasing a finger that was already down does
    // not count as back. Worked out before the erase below, which invalidates `state`.
    const bool tapped = phase == TouchPhase::Ended && !state->strayed && state->held;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) m_touches.erase(state);
    if (!tapped || !onHeldBack) return;
    const auto control = heldBackControl.lock();
    if (!control) return;
    const auto candidates = hitCandidates(*m_stage, {x, y}, HitEvent::Tap);
    // Only the front candidate counts, so another object with a tap listener lying over the
    // control blocks the back tap.
    if (candidates.empty() || candidates.front() != control.get()) return;
    auto back = onHeldBack;  // it may clear itself
    back();
}

void Runtime::touch(int touchId, TouchPhase phase, double x, double y) {
    if (isHeld()) return heldTouch(touchId, phase, x, y);
    auto state = std::find_if(m_touches.begin(), m_touches.end(), [touchId](const auto& s) { return s.id == touchId; });
    if (state != m_touches.end() && state->held) {
        // A touch that began during the hold is not the app's.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) m_touches.erase(state);
        return;
    }
    if (phase == TouchPhase::Began) {
        if (state != m_touches.end()) m_touches.erase(state);  // a lost end: start over
        m_touches.push_back({touchId, x, y});
        // push_back may have moved the array, so the iterator is taken anew.
        state = m_touches.end() - 1;
        state->blocked = pointOnOverlay && pointOnOverlay({x, y});
    } else if (state == m_touches.end()) {
        return;  // phases of a touch we never saw begin
    }
    // Stays set once the finger has gone too far, even if it returns. Moving from (100, 100) to
    // (106, 108) is a distance of exactly 10 and still allows a tap.
    if (std::hypot(x - state->startX, y - state->startY) > kTapSlop) state->strayed = true;
    if (inputModal && inputModal()) state->blocked = true;
    // Handlers may start or end touches and so change m_touches; from here on only this copy is
    // used, and a finished touch is already off the list.
    const TouchState s = *state;
    const bool finished = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    if (finished) m_touches.erase(state);
    if (s.blocked) return;

    TouchEvent event{phase, touchId, x, y, s.startX, s.startY, nullptr};
    // The focus is a weak pointer, so once its object is gone touches fall back to hit testing by
    // themselves. While it lives, every touch id goes to it and no other object is offered the
    // event.
    if (auto focused = m_focus.lock()) {
        event.target = focused.get();
        focused->dispatchTouch(event);
    } else {
        auto candidates = hitCandidates(*m_stage, {x, y}, HitEvent::Touch);
        // Hold every candidate while handlers run: a handler may remove any of them.
        std::vector<ObjectPtr> held;
        for (auto* c : candidates) held.push_back(c->shared_from_this());
        for (auto& c : held) {
            event.target = c.get();
            if (c->dispatchTouch(event)) break;
        }
    }
    if (phase == TouchPhase::Ended && !s.strayed) tap(x, y);
}

void Runtime::tap(double x, double y) {
    // A fresh hit test, made after the touch handlers ran: an object they hid or removed no longer
    // takes the tap, and one they uncovered can.
    auto candidates = hitCandidates(*m_stage, {x, y}, HitEvent::Tap);
    std::vector<ObjectPtr> held;
    for (auto* c : candidates) held.push_back(c->shared_from_this());
    TapEvent event{x, y, 1, nullptr};
    for (auto& c : held) {
        event.target = c.get();
        if (c->dispatchTap(event)) return;
    }
}

ListenerId Runtime::addKeyListener(KeyHandler handler) {
    m_keyListeners.emplace_back(++m_nextListener, std::make_shared<KeyHandler>(std::move(handler)));
    return m_nextListener;
}

void Runtime::removeKeyListener(ListenerId id) {
    std::erase_if(m_keyListeners, [id](const auto& l) { return l.first == id; });
}

bool Runtime::key(const std::string& name, const std::string& phase) {
    if (isHeld()) {
        if (name == "back" && phase == "up" && onHeldBack) {
            auto back = onHeldBack;  // it may clear itself
            back();
        }
        // Reports the key as handled, so the backend does not apply its own default during the
        // hold.
        return true;
    }
    if (inputModal && inputModal()) return true;
    const KeyEvent event{name, phase};
    const auto snapshot = m_keyListeners;
    for (const auto& [id, handler] : snapshot) {
        const bool still = std::any_of(m_keyListeners.begin(), m_keyListeners.end(),
                                       [id = id](const auto& l) { return l.first == id; });
        // The first handler to return true ends the delivery; later listeners and onUnhandledKey
        // do not see the key.
        if (still && (*handler)(event)) return true;
    }
    if (onUnhandledKey) onUnhandledKey(event);
    return false;
}

}  // namespace vl
