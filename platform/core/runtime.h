#pragma once
// The runtime: one clock, one-shot timers, tweens, the stage and the delivery of input.
//
// Time is in milliseconds from the application start. advanceTo(t) moves through time in
// order: timers fire at their exact due time (ties in the order they were made), and frames
// come at k * 1000 / 60 ms (k = 1, 2, ...). At equal times timers run before the frame. A
// timer made inside a timer callback never fires in the same pass, even when it is due at
// once; it runs in the next pass, still before a frame due at that time. Each frame runs the
// frame listeners, steps the tweens, then calls the draw hook. Headless time is virtual
// (tests and scripts advance it); the desktop advances it to the real clock.
//
// Nothing cancels a timer or a tween on its own. A timer callback owns what it captured until
// it has run.
//
// Input: touches go to the focused object if one holds the touch focus, else to the hit
// candidates (see hit_test.h) until one reports handled. A touch that ends within 10 content
// units of where it began (over its whole life) is followed by a tap at the release point,
// dispatched on its own: handling the touch never stops the tap. Keys go to the key listeners
// in the order they were added; when none handles a key, the backend's default runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/display_object.h"
#include "platform/core/tween.h"

namespace vl {

class Runtime {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;
    static constexpr double kTapSlop = 10.0;

    explicit Runtime(TextMeasurer& measurer);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // ---- clock, timers, frames ----
    double now() const { return m_now; }
    int frameCount() const { return m_frame; }
    // A one-shot timer `ms` from now (negative counts as 0).
    std::uint64_t after(double ms, std::function<void()> callback);
    std::size_t pendingTimers() const { return m_timers.size(); }
    // Runs everything due up to `time`, then sets the clock to it. Earlier times are ignored.
    void advanceTo(double time);
    void advance(double ms) { advanceTo(m_now + ms); }
    ListenerId addFrameListener(FrameHandler handler);
    void removeFrameListener(ListenerId id);
    // Called at the end of each frame (the desktop draws there).
    std::function<void()> onDraw;
    // On a real clock, work that blocked the thread (a download) leaves frames in the past.
    // When set, advanceTo skips frames that lie more than one frame behind the target time
    // instead of running them in a burst; timers are never skipped. Headless runs keep every
    // frame so that virtual time is exact.
    bool dropLateFrames = false;

    // ---- what a backend with a real clock asks ----
    // When the next timer or frame is due that makes anything run: the next frame while a
    // frame listener is registered or a tween runs (a frame with neither changes nothing),
    // else the earliest timer; infinity when nothing is due at all. A backend may sleep until
    // then (or until input arrives) and advance the clock on waking.
    double nextWakeTime() const;
    // When the earliest timer is due; infinity when none waits.
    double nextTimerTime() const;
    // Whether the display tree may look different from when clearRedraw() was last called: an
    // object added, removed, reordered, moved, scaled, turned, faded, shown or hidden, a text
    // or colour changed, a mask set (by a tween, a timer, a touch...). Found by comparing a digest of what
    // drawing reads, so no change made anywhere (timers, touches, scene code) goes unseen.
    bool needsRedraw() const;
    // The picture as it is now has been presented.
    void clearRedraw();
    // Something drawn beside the display tree changed (the keyboard's focus ring moved): the
    // next needsRedraw() says yes.
    void markRedraw() { m_redrawMarked = true; }
    // While `held` says yes (a download the app waits for is under way) the clock stands
    // still: advanceTo runs nothing and leaves the time as it is, and touches and keys are
    // dropped, so nothing of the app runs until the hold ends. When `settleHold` is set (a
    // headless run), advanceTo calls it instead to end the hold on the spot and goes on: the
    // virtual clock does not move while the transfer lasts.
    std::function<bool()> held;
    std::function<void()> settleHold;
    bool isHeld() const { return held && held(); }
    // While held, a "back" alone still gets through, to whoever may end the hold early (the
    // clinic list gives up its download and returns to the chart): the back key's release
    // (the desktop's Escape, the browser's back step) and a tap on `heldBackControl` (the
    // topmost object there taking taps), each running `onHeldBack` once. Every other touch and
    // key stays dropped.
    std::function<void()> onHeldBack;
    std::weak_ptr<DisplayObject> heldBackControl;

    // ---- tweens ----
    std::uint64_t tween(const std::shared_ptr<DisplayObject>& target, TweenSpec params);
    std::size_t runningTweens() const { return m_tweens.running(); }

    // ---- display tree ----
    Group& stage() { return *m_stage; }
    const Group& stage() const { return *m_stage; }
    // Factories. A null parent puts the object on the stage, on top.
    std::shared_ptr<Group> newGroup(Group* parent);
    std::shared_ptr<ImageObject> newImage(Group* parent, std::string asset, double width, double height);
    // A rectangle placed by its top-left corner.
    std::shared_ptr<RectObject> newRect(Group* parent, double left, double top, double width, double height);
    // A single-line label with its top-left corner at (left, top); its reference point is then
    // its centre (setAnchor changes that).
    std::shared_ptr<TextObject> newText(Group* parent, std::string text, double left, double top, std::string font,
                                        double size);
    // A text box of width x height with its top-left corner at (left, top), wrapping inside its
    // width, text starting at its top; reference point its centre.
    std::shared_ptr<TextObject> newTextBox(Group* parent, std::string text, double left, double top, double width,
                                           double height, std::string font, double size);
    TextMeasurer& measurer() { return m_measurer; }
    // Forgets objects nobody holds any more (what a "full collection" does here).
    void collectGarbage();
    std::size_t liveObjects();

    // ---- input ----
    // Set by the backend. While `inputModal` says yes (an alert shows) no touch or tap reaches
    // the app, and a touch under way when it appears is cut off. A touch that begins where
    // `pointOnOverlay` says yes (a web overlay lies there) belongs to the overlay for its
    // whole life.
    std::function<bool()> inputModal;
    std::function<bool(Point)> pointOnOverlay;
    void touch(int touchId, TouchPhase phase, double x, double y);
    // The object that receives the rest of the current touch directly; null releases it.
    void setFocus(const std::shared_ptr<DisplayObject>& object) { m_focus = object; }
    std::shared_ptr<DisplayObject> focus() const { return m_focus.lock(); }
    ListenerId addKeyListener(KeyHandler handler);
    void removeKeyListener(ListenerId id);
    // Delivers a key; runs `onUnhandledKey` when no listener handled it. Returns handled.
    // While `inputModal` says yes, the alert has the keys: nothing reaches the app or the
    // default (the desktop's message box takes them itself).
    bool key(const std::string& name, const std::string& phase);
    std::function<void(const KeyEvent&)> onUnhandledKey;

private:
    struct Timer {
        double due;
        std::uint64_t seq;
        std::function<void()> callback;
    };
    struct TouchState {
        int id;
        double startX, startY;
        bool strayed = false;  // went more than the tap slop away from the start
        bool blocked = false;  // began where the app must not see it
        bool held = false;     // began while the runtime was held: only a back tap counts
    };
    void heldTouch(int touchId, TouchPhase phase, double x, double y);
    template <class T>
    std::shared_ptr<T> adopt(Group* parent, std::shared_ptr<T> object);
    void runTimerPass();
    void runFrame(double time);
    void tap(double x, double y);
    std::uint64_t pictureDigest() const;

    TextMeasurer& m_measurer;
    double m_now = 0;
    int m_frame = 0;
    std::uint64_t m_nextTimer = 0;
    std::uint64_t m_nextObject = 0;
    std::vector<Timer> m_timers;  // unordered; a pass picks the due ones in (due, seq) order
    TweenSystem m_tweens;
    std::shared_ptr<Group> m_stage;
    std::vector<std::pair<ListenerId, std::shared_ptr<FrameHandler>>> m_frameListeners;
    std::vector<std::pair<ListenerId, std::shared_ptr<KeyHandler>>> m_keyListeners;
    ListenerId m_nextListener = 0;
    std::weak_ptr<DisplayObject> m_focus;
    std::vector<TouchState> m_touches;
    std::vector<std::weak_ptr<DisplayObject>> m_objects;  // every object made, for shutdown
    std::uint64_t m_presentedDigest = 0;
    bool m_redrawMarked = false;
};

}  // namespace vl
