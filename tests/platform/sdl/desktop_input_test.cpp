// Desktop input through the real SDL host and device, without a display: SDL's dummy video
// driver gives a window and a software renderer, SDL_PushEvent the input a user would make.
// Checked: touch-screen fingers mapped through the letterbox of a window whose shape differs
// from the screen the content was laid out for, the mouse's touch cancelled when the window
// loses focus, key repeats dropped, and alerts shown one after the other where no message box
// can be shown (each then counts as its first button).

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/content_metrics.h"
#include "platform/core/runtime.h"
#include "platform/sdl/desktop_host.h"
#include "platform/sdl/renderer/scene_renderer.h"
#include "platform/sdl/sdl_device.h"
#include "platform/services/console.h"
#include "platform/services/shaped_text_measurer.h"
#include "platform/ui/list_view.h"

namespace vl {
namespace {

struct SeenTouch {
    TouchPhase phase;
    int id;
    double x, y;
    double t;  // the runtime's clock when the touch reached the app
};

// A host over a window of `windowW` x `windowH` whose content was laid out for a 960 x 640
// screen, and a stage-wide rectangle that records every touch offered to it.
class DesktopInput : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
    }

    void makeHost(int windowW, int windowH) {
        metrics = computeContentMetrics(960, 640);
        auto makeRenderer = [this](SDL_Renderer* r) -> std::unique_ptr<FrameRenderer> {
            return std::make_unique<SceneRenderer>(r, metrics, measurer,
                                                   [this](const std::string& l) { console.log(l); });
        };
        host.reset();
        host = std::make_unique<DesktopHost>(windowW, windowH, "input test", runtime, device, console, metrics,
                                             makeRenderer);
    }

    void open(int windowW, int windowH) {
        makeHost(windowW, windowH);
        auto pad = runtime.newRect(nullptr, -2000, -2000, 4000, 4000);
        pad->addTouchListener([this](const TouchEvent& e) {
            touches.push_back({e.phase, e.touchId, e.x, e.y, runtime.now()});
            return true;
        });
        runtime.addKeyListener([this](const KeyEvent& e) {
            keys.push_back(e.keyName + " " + e.phase);
            return true;
        });
    }

    // Runs the host's loop over the events pushed so far, then closes the window.
    void runQueued() {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        host->run(nullptr);
    }

    void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = SDL_GetWindowID(host->window());
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void pushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(host->window());
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void pushKey(Uint32 type, SDL_Keycode key, bool repeat, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.windowID = SDL_GetWindowID(host->window());
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    RecordingConsole console;
    ShapedTextMeasurer measurer;
    Runtime runtime{measurer};
    SdlDevice device{console};
    ContentMetrics metrics;
    std::unique_ptr<DesktopHost> host;
    std::vector<SeenTouch> touches;
    std::vector<std::string> keys;
};

TEST_F(DesktopInput, FingersAreMappedThroughTheLetterbox) {
    // A 1200 x 640 window for a 3:2 layout: the 960 x 640 picture at 2 pixels a unit, centred,
    // with 120-pixel bars left and right. Content x = (window x - 120) / 2, y = window y / 2.
    open(1200, 640);
    pushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);    // (600, 320)
    pushFinger(SDL_FINGERDOWN, 9, 0.1f, 0.25f);   // (120, 160): the picture's left edge
    pushFinger(SDL_FINGERMOTION, 7, 0.9f, 1.0f);  // (1080, 640): its right and bottom edges
    pushFinger(SDL_FINGERUP, 9, 0.05f, 0.25f);    // (60, 160): over the left bar
    pushFinger(SDL_FINGERUP, 7, 0.9f, 1.0f);
    pushFinger(SDL_FINGERMOTION, 9, 0.5f, 0.5f);  // a finger already lifted: nothing
    runQueued();

    ASSERT_EQ(touches.size(), 5u);
    const int a = touches[0].id, b = touches[1].id;
    EXPECT_NE(a, b) << "two fingers, two touches";
    const struct {
        TouchPhase phase;
        int id;
        double x, y;
    } expected[] = {
        {TouchPhase::Began, a, 240, 160}, {TouchPhase::Began, b, 0, 80},    {TouchPhase::Moved, a, 480, 320},
        {TouchPhase::Ended, b, -30, 80},  {TouchPhase::Ended, a, 480, 320},
    };
    for (std::size_t i = 0; i < touches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(touches[i].phase, expected[i].phase);
        EXPECT_EQ(touches[i].id, expected[i].id);
        EXPECT_NEAR(touches[i].x, expected[i].x, 0.01);
        EXPECT_NEAR(touches[i].y, expected[i].y, 0.01);
    }
}

TEST_F(DesktopInput, APressIsCancelledWhenTheWindowLosesFocus) {
    open(960, 640);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.x = 200;
    down.button.y = 100;
    down.button.windowID = SDL_GetWindowID(host->window());
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // The release after focus came back belongs to no touch.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    runQueued();

    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_NEAR(touches[0].x, 100, 0.01);
    EXPECT_NEAR(touches[0].y, 50, 0.01);
    EXPECT_EQ(touches[1].phase, TouchPhase::Cancelled);
    EXPECT_EQ(touches[1].id, touches[0].id);
}

TEST_F(DesktopInput, KeyRepeatsAreDropped) {
    open(960, 640);
    pushKey(SDL_KEYDOWN, SDLK_a, false);
    pushKey(SDL_KEYDOWN, SDLK_a, true);
    pushKey(SDL_KEYDOWN, SDLK_a, true);
    pushKey(SDL_KEYUP, SDLK_a, false);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, false);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, true);
    pushKey(SDL_KEYUP, SDLK_ESCAPE, false);
    runQueued();
    EXPECT_EQ(keys, (std::vector<std::string>{"a down", "a up", "back down", "back up"}));
}

// Held down, the keys that move the keyboard's focus or scroll a list repeat; Shift+Tab is a
// key of its own.
TEST_F(DesktopInput, HeldFocusAndScrollKeysRepeat) {
    open(960, 640);
    pushKey(SDL_KEYDOWN, SDLK_TAB, false, KMOD_LSHIFT);
    pushKey(SDL_KEYDOWN, SDLK_TAB, true, KMOD_LSHIFT);
    pushKey(SDL_KEYUP, SDLK_TAB, false, KMOD_LSHIFT);
    pushKey(SDL_KEYDOWN, SDLK_DOWN, false);
    pushKey(SDL_KEYDOWN, SDLK_DOWN, true);
    pushKey(SDL_KEYUP, SDLK_DOWN, false);
    pushKey(SDL_KEYDOWN, SDLK_RETURN, false);
    pushKey(SDL_KEYDOWN, SDLK_RETURN, true);
    pushKey(SDL_KEYUP, SDLK_RETURN, false);
    runQueued();
    EXPECT_EQ(keys, (std::vector<std::string>{"shift+tab down", "shift+tab down", "shift+tab up", "down down",
                                              "down down", "down up", "return down", "return up"}));
}

// The mouse wheel (and a touchpad's scroll, which SDL reports as wheel motion) scrolls the list
// under the pointer by a row a click, within its range; not a list that something covers, and
// nothing away from a list.
TEST_F(DesktopInput, TheWheelScrollsTheListUnderThePointer) {
    makeHost(960, 640);
    ListViewOptions options;
    options.left = 100;
    options.top = 50;
    options.width = 200;
    options.height = 200;
    options.rowHeight = 40;
    options.rowColor = Color{200, 200, 200, 1};
    for (int i = 0; i < 12; ++i) options.data.push_back("row " + std::to_string(i));  // 480 high: 280 to scroll
    auto list = ListView::create(runtime, &runtime.stage(), options);
    // A shade over the list's lower part that takes taps, as an open menu's dim layer does.
    auto shade = runtime.newRect(nullptr, 100, 200, 200, 50);
    shade->addTapListener([](const TapEvent&) { return true; });
    auto wheel = [&](int wx, int wy, float clicks) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(host->window());
        e.wheel.y = static_cast<Sint32>(clicks);
        e.wheel.preciseY = clicks;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = wx;
        e.wheel.mouseY = wy;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    const double rest = list->contentY();
    struct Step {
        int wx, wy;  // window pixels: content (wx / 2, wy / 2)
        float clicks;
        double scrolled;  // content units from rest after the step
    };
    const Step steps[] = {
        {400, 200, -3, 120},     // towards the user: rows further down come up
        {400, 200, 1, 80},       // away: back up a row
        {400, 200, -0.5f, 100},  // a touchpad's part of a click
        {400, 440, -2, 100},     // over the shade: the list beneath stays
        {700, 200, -2, 100},     // beside the list: nothing
        {400, 200, -20, 280},    // past the end: stops there
        {400, 200, 30, 0},       // past the top: stops at rest
    };
    for (const Step& step : steps) {
        wheel(step.wx, step.wy, step.clicks);
        runQueued();
        makeHost(960, 640);  // a loop runs once
        EXPECT_NEAR(rest - list->contentY(), step.scrolled, 0.01) << "after " << step.clicks << " at " << step.wx;
    }
    list->removeSelf();
}

// The loop sleeps while nothing is due; input that comes then reaches the app at the time it
// happened: the clock is brought to the event's moment, with the timers due by then run first,
// and a timer due between a press and its release runs between them. (Delivered at the time of
// the loop's last wake, a press after a rest came hundreds of milliseconds early, before a
// timer that was long due.)
TEST_F(DesktopInput, InputAfterARestArrivesAtItsOwnTime) {
    open(960, 640);
    std::vector<double> timers;  // when each timer ran, on the runtime's clock
    runtime.after(400, [&] { timers.push_back(runtime.now()); });
    runtime.after(860, [&] { timers.push_back(runtime.now()); });
    auto mouse = [this](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 200;
        e.button.y = 100;
        e.button.windowID = SDL_GetWindowID(host->window());
        SDL_PushEvent(&e);
    };
    // A press after a rest, released 100 ms later, as a user clicks. The runtime's clock
    // started when the host was made, just before this.
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        mouse(SDL_MOUSEBUTTONDOWN);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mouse(SDL_MOUSEBUTTONUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    host->run(nullptr);
    user.join();
    ASSERT_EQ(touches.size(), 2u);
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_GE(touches[0].t, 795) << "the press reached the app at the time of an earlier wake";
    EXPECT_LT(timers[0], touches[0].t);
    EXPECT_LT(touches[0].t, timers[1]) << "the timer due between press and release ran before the press";
    EXPECT_LT(timers[1], touches[1].t);
    EXPECT_GE(touches[1].t - touches[0].t, 95);
}

// With no display no message box can be shown: each alert still completes, as its first
// button, with a console line, and the second waits for the first.
TEST(SdlDeviceAlerts, QueuedAlertsThatCannotBeShownCountAsTheirFirstButton) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    RecordingConsole console;
    SdlDevice device(console);
    std::vector<std::string> completed;
    device.showAlert(
        {"First", "one", {"Retry", "Cancel"}, [&](int b) { completed.push_back("First " + std::to_string(b)); }});
    device.showAlert(
        {"Second", "two", {"Yes", "No"}, [&](int b) { completed.push_back("Second " + std::to_string(b)); }});
    EXPECT_TRUE(device.alertShowing());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (completed.size() < 2 && std::chrono::steady_clock::now() < until) {
        device.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(completed, (std::vector<std::string>{"First 1", "Second 1"}));
    EXPECT_FALSE(device.alertShowing());
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_EQ(console.lines()[0].rfind("alert \"First\" could not be shown (", 0), 0u) << console.lines()[0];
    EXPECT_NE(console.lines()[1].find("\"Second\""), std::string::npos);
    EXPECT_NE(console.lines()[1].find("taken as its first button"), std::string::npos);
}

}  // namespace
}  // namespace vl
