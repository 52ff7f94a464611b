// Fuzzes the list view's press and scroll state with random touch sequences: fingers landing,
// wandering, lifting and being cut off, a second finger taking over, time passing in frames
// and in long waits, and the list being removed in the middle of it all.
//
// Input: 8 bytes of list shape (rows, row height, viewport, margin, mask, background, where
// the list lies), then 4-byte commands (see `step`).
//
// What must hold:
//   - every report names a row of the list, and the row handler and release handler get the
//     row's own group;
//   - a Press comes only for a finger that landed on that row; a Release or a Cancel only
//     for the row pressed last, at most once per press (a new landing while the list follows
//     a finger ends that press unreported); a Release only when the touch ends
//     inside the row it landed on, having never gone the press distance vertically; each
//     Release is followed by exactly one call of the release handler;
//   - the content stays at a finite position, and within its range whenever it is at rest;
//   - once every finger has lifted and a few seconds have passed, the list is at rest;
//   - after removeSelf nothing is reported any more and, once the caller lets go of it, the
//     list view is freed (no cycle keeps it).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/ui/list_view.h"

namespace {

// Every byte half the font size wide, a line the font size tall: no font files needed.
class FixedMeasurer final : public vl::TextMeasurer {
public:
    double lineWidth(const std::string&, double size, const std::string& text) override {
        return static_cast<double>(text.size()) * size / 2;
    }
    double lineHeight(const std::string&, double size) override { return size; }
};

[[noreturn]] void fail(const char* what, std::size_t command) {
    std::fprintf(stderr, "list view fuzz: %s (command %zu)\n", what, command);
    std::abort();
}

struct Finger {
    bool down = false;
    double x = 0, y = 0;
    double startY = 0;
    double farthest = 0;  // the largest vertical distance from the landing point so far
};

// What the handlers saw, checked as they see it.
struct Observer {
    const vl::ListView* list = nullptr;
    std::size_t command = 0;
    int pressed = 0;  // the row pressed last and not yet released or cancelled
    int pressedFinger = 0;
    bool releasePending = false;
    bool removed = false;
    std::map<int, Finger>* fingers = nullptr;
    long reports = 0;

    bool onRow(const vl::ListViewRow& row, vl::Point p) const {
        const vl::Group& group = *row.group;
        const vl::Box slot = group.contentTransform().mapBox({0, 0, rowWidth, rowHeight});
        const vl::Box box = slot.united(group.contentBounds());
        const double e = 1e-6;
        return p.x >= box.x - e && p.x <= box.x + box.w + e && p.y >= box.y - e && p.y <= box.y + box.h + e;
    }

    void checkTarget(const vl::ListViewRowEvent& event) const {
        if (removed) fail("a report after the list was removed", command);
        const vl::ListViewRow* row = list->row(event.target.id);
        if (!row || row->group != event.target.group || row->text != event.target.text)
            fail("a report names no row", command);
    }

    void onTouch(const vl::ListViewRowEvent& event) {
        checkTarget(event);
        if (releasePending) fail("a Release without its release handler call", command);
        ++reports;
        const Finger& finger = (*fingers)[event.touch.touchId];
        switch (event.phase) {
            case vl::ListViewPhase::Press:
                if (event.touch.phase != vl::TouchPhase::Began) fail("a Press for a finger that did not land", command);
                if (!onRow(event.target, {event.touch.x, event.touch.y})) fail("a Press off its row", command);
                pressed = event.target.id;
                pressedFinger = event.touch.touchId;
                break;
            case vl::ListViewPhase::Release:
                if (pressed != event.target.id || pressedFinger != event.touch.touchId)
                    fail("a Release of a row that is not pressed", command);
                if (event.touch.phase != vl::TouchPhase::Ended && event.touch.phase != vl::TouchPhase::Cancelled)
                    fail("a Release before the touch ended", command);
                if (finger.farthest >= vl::ListView::kPressSlop)
                    fail("a Release after the finger went the press distance", command);
                if (!onRow(event.target, {event.touch.x, event.touch.y})) fail("a Release off the row", command);
                pressed = 0;
                releasePending = true;
                break;
            case vl::ListViewPhase::Cancel:
                if (pressed != event.target.id) fail("a Cancel of a row that is not pressed", command);
                pressed = 0;
                break;
        }
    }

    void onRelease(const vl::ListViewRowEvent& event) {
        checkTarget(event);
        if (!releasePending) fail("a release handler call without a Release", command);
        if (event.phase != vl::ListViewPhase::Release) fail("the release handler got another phase", command);
        releasePending = false;
    }

    double rowWidth = 0, rowHeight = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    FixedMeasurer measurer;
    vl::Runtime runtime(measurer);

    // The list's shape.
    const int rows = data[0] % 40;
    const double rowHeight = 4 + data[1] % 97;
    const double viewHeight = 10 + data[2] * 1.5;
    const double bottomMargin = data[3] % 60;
    const bool masked = data[4] & 1;
    const int background = (data[4] >> 1) % 3;  // image, rectangle, none
    const double left = data[5] % 200, top = data[6] % 200;
    const double rowWidth = (data[7] & 1) ? 0 : 40 + data[7];
    const double viewWidth = 220;

    // The list lies inside a moved group, beside an object that takes the touches around it.
    auto parent = runtime.newGroup(nullptr);
    parent->x = (data[7] >> 1) % 30;
    parent->y = (data[7] >> 3) % 30;
    auto beneath = runtime.newRect(nullptr, 0, 0, 480, 320);
    beneath->toFront();
    parent->toFront();
    beneath->addTouchListener([](const vl::TouchEvent&) { return true; });

    std::map<int, Finger> fingers;
    Observer observer;
    observer.fingers = &fingers;
    observer.rowHeight = rowHeight;
    observer.rowWidth = rowWidth > 0 ? rowWidth : viewWidth;

    vl::ListViewOptions options;
    for (int i = 1; i <= rows; ++i) options.data.push_back("row " + std::to_string(i));
    options.left = left;
    options.top = top;
    options.width = viewWidth;
    options.height = viewHeight;
    options.bottom = bottomMargin;
    options.rowWidth = rowWidth;
    options.rowHeight = rowHeight;
    if (background == 0) {
        options.rowImage = "Row.png";
        options.rowPressedImage = "RowDown.png";
    } else if (background == 1) {
        options.rowColor = vl::Color{255, 255, 255, 255};
        options.rowPressedColor = vl::Color{200, 200, 200, 255};
    }
    if (masked) options.maskImage = "Mask.png";
    options.onRowRender = [](const vl::ListViewRowContext& row) {
        row.runtime.newText(&row.group, row.text, 4, 2, "Helvetica", std::min(12.0, row.height));
    };
    options.onRowTouch = [&observer](const vl::ListViewRowEvent& event) { observer.onTouch(event); };
    options.onRowRelease = [&observer](const vl::ListViewRowEvent& event) { observer.onRelease(event); };

    std::shared_ptr<vl::ListView> list = vl::ListView::create(runtime, parent.get(), options);
    const std::weak_ptr<vl::ListView> weakList = list;
    observer.list = list.get();
    if (static_cast<int>(list->rows().size()) != rows) fail("not one row per text", 0);

    auto checkPosition = [&](std::size_t command) {
        if (!list) return;
        const double y = list->contentY();
        if (!std::isfinite(y) || !std::isfinite(list->speed())) fail("the content left the finite numbers", command);
        if (list->endY() > list->restY() + 1e-9) fail("the range ends above where it starts", command);
        if (list->motion() == vl::ListView::Motion::Idle && (y > list->restY() + 1e-6 || y < list->endY() - 1e-6))
            fail("the list is at rest outside its range", command);
    };

    auto touch = [&](int id, vl::TouchPhase phase, double x, double y) {
        Finger& finger = fingers[id];
        if (phase == vl::TouchPhase::Began) {
            finger = Finger{true, x, y, y, 0};
        } else {
            finger.x = x;
            finger.y = y;
            finger.farthest = std::max(finger.farthest, std::fabs(y - finger.startY));
        }
        const long reportsBefore = observer.reports;
        const bool wasDragging = list && list->motion() == vl::ListView::Motion::Dragging;
        runtime.touch(id, phase, x, y);
        // A finger that lands anywhere while the list follows another one ends that drag (the
        // list follows one finger at a time, and a lost end must not leave it stuck); a press
        // under way then lapses without a report.
        if (phase == vl::TouchPhase::Began && wasDragging && observer.reports == reportsBefore) observer.pressed = 0;
        if (phase == vl::TouchPhase::Ended || phase == vl::TouchPhase::Cancelled) finger.down = false;
    };

    const std::size_t commands = (size - 8) / 4;
    for (std::size_t i = 0; i < commands; ++i) {
        const std::uint8_t* c = data + 8 + i * 4;
        observer.command = i + 1;
        const int id = 1 + (c[1] & 1);
        Finger& finger = fingers[id];
        switch (c[0] % 9) {
            case 0:  // a finger lands
                touch(id, vl::TouchPhase::Began, c[2] * 2.0 - 20, c[3] * 1.4 - 20);
                break;
            case 1:  // it moves a little (most drags)
            case 2:
                touch(id, vl::TouchPhase::Moved, finger.x + static_cast<std::int8_t>(c[2]) / 8.0,
                      finger.y + static_cast<std::int8_t>(c[3]) / 2.0);
                break;
            case 3:  // it jumps
                touch(id, vl::TouchPhase::Moved, c[2] * 2.0 - 20, c[3] * 4.0 - 300);
                break;
            case 4:  // it lifts, where it is or after a last small move
                touch(id, vl::TouchPhase::Ended, finger.x, finger.y + static_cast<std::int8_t>(c[3]) / 16.0);
                break;
            case 5:  // the touch is cut off
                touch(id, vl::TouchPhase::Cancelled, finger.x, finger.y);
                break;
            case 6:  // time passes in frames
                runtime.advance(c[2] % 8 * vl::Runtime::kFrameMs + c[3] % 4);
                break;
            case 7:  // a long wait
                runtime.advance(c[2] * 10.0);
                break;
            case 8:
                if (c[2] == 0x5a && list) {  // the list is taken away in the middle of things
                    list->removeSelf();
                    observer.removed = true;
                    observer.pressed = 0;  // a removed list reports nothing more, a press included
                    list.reset();
                    if (!weakList.expired()) fail("the removed list view was not freed", i + 1);
                } else {
                    runtime.advance(vl::Runtime::kFrameMs);
                }
                break;
        }
        checkPosition(i + 1);
    }

    // Every finger lifts; a few seconds later the list is at rest.
    for (auto& [id, finger] : fingers) {
        if (finger.down) touch(id, vl::TouchPhase::Ended, finger.x, finger.y);
    }
    if (observer.pressed) fail("a press was left open after every finger lifted", commands + 1);
    runtime.advance(5000);
    checkPosition(commands + 1);
    if (list && list->motion() != vl::ListView::Motion::Idle) fail("the list did not come to rest", commands + 1);
    if (observer.releasePending) fail("a Release without its release handler call", commands + 1);

    // Once nobody holds it and its view is gone, everything is freed.
    if (list) {
        list->removeSelf();
        list.reset();
        if (!weakList.expired()) fail("the list view outlived its view", commands + 2);
    }
    return 0;
}
