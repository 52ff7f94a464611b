// The real window under a virtual X server: start `vertaline`, click into it with xdotool
// (real X input, through SDL's event loop and the mouse-as-finger mapping), read the window
// back through the desktop host's test hook (VERTALINE_WINDOW_SHOT + SIGUSR1) and compare it
// with the headless `shot` of the same script. With the browser view built in, the web overlay
// is opened in the window and its page read back from the X screen. Skipped when Xvfb or
// xdotool is missing.

#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/screenshot.h"
#include "support/scratch_dir.h"

#include "tools/feedserver/feed_server.h"

#if VL_HAVE_WEBKIT
// Last: Xlib's macros (None, Status, ...) would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

extern char** environ;

namespace vl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return (fs::path(dir) / program);
    return "";
}

// Starts a program with extra environment entries; output to `log`. Returns its pid or -1.
// Descriptors without close-on-exec (the display pipe) are inherited.
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& log) {
    std::vector<std::string> envStrings(env);
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a program to its end; its standard output, or nullopt when it failed.
std::optional<std::string> output(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[256];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    if (pclose(p) != 0) return std::nullopt;
    return out;
}

int waitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// In the sanitizer pass the window process loads the system's X11, GL driver, GTK and D-Bus
// libraries, which keep a few allocations until exit (LeakSanitizer sees them as leaks in
// modules it cannot even name once the driver is unloaded). Leak checking is therefore off for
// the window process; the app's own code is leak-checked by every headless test, which runs the
// same scenes. Address and undefined-behaviour checks stay on.
std::string windowProcessAsanOptions() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Difference {
    double meanAbs = 0;      // per channel, 0..255
    double farFraction = 0;  // pixels with a channel off by more than 48
};

Difference compareImages(const fs::path& a, const fs::path& b, std::string* error) {
    SDL_Surface* ra = IMG_Load(a.c_str());
    SDL_Surface* rb = IMG_Load(b.c_str());
    SDL_Surface* sa = ra ? SDL_ConvertSurfaceFormat(ra, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_Surface* sb = rb ? SDL_ConvertSurfaceFormat(rb, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    Difference d;
    if (!sa || !sb)
        *error = "cannot read the images";
    else if (sa->w != sb->w || sa->h != sb->h)
        *error = "sizes differ: " + std::to_string(sa->w) + "x" + std::to_string(sa->h) + " and " +
                 std::to_string(sb->w) + "x" + std::to_string(sb->h);
    else {
        double sum = 0;
        long far = 0;
        for (int y = 0; y < sa->h; ++y)
            for (int x = 0; x < sa->w; ++x) {
                const Uint32 pa = reinterpret_cast<Uint32*>(static_cast<Uint8*>(sa->pixels) + y * sa->pitch)[x];
                const Uint32 pb = reinterpret_cast<Uint32*>(static_cast<Uint8*>(sb->pixels) + y * sb->pitch)[x];
                int worst = 0;
                for (int shift : {0, 8, 16}) {
                    const int diff = std::abs(int(pa >> shift & 0xff) - int(pb >> shift & 0xff));
                    sum += diff;
                    worst = std::max(worst, diff);
                }
                far += worst > 48;
            }
        const double n = double(sa->w) * sa->h;
        d = {sum / (3 * n), far / n};
    }
    for (SDL_Surface* s : {ra, rb, sa, sb})
        if (s) SDL_FreeSurface(s);
    return d;
}

class DesktopWindowSmokeTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_app > 0) {
            kill(m_app, SIGKILL);
            waitpid(m_app, nullptr, 0);
        }
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            waitExit(m_xvfb, 3000ms);
        }
    }
    // Starts Xvfb on a free display and returns its name (":N"); empty when it did not start.
    std::string startXvfb(const fs::path& dir) {
        // Xvfb picks a free display and writes its number to the pipe.
        int fds[2];
        if (pipe(fds) != 0) return "";
        m_xvfb = start(
            {onPath("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            {}, dir / "xvfb.log");
        close(fds[1]);
        std::string number;
        for (char c; m_xvfb > 0 && read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
        close(fds[0]);
        return number.empty() ? "" : ":" + number;
    }

    // Starts Xvfb and `binary` in it at 960x640, on a second run (the chart opens without the
    // tour), its site at `website`; the app's output goes to m_log. Returns the window's id, or
    // empty (with the test failed) when something did not start.
    std::string openOnTheChart(const fs::path& binary, const fs::path& dir, const std::string& website,
                               std::vector<std::string> env = {}) {
        const std::string display = startXvfb(dir);
        if (display.empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return "";
        }
        m_display = display;
        m_env = "DISPLAY=" + display;
        const fs::path docs = dir / "docs";
        fs::create_directories(docs);
        std::ofstream(docs / "data.txt") << "FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~whatDevice=Android~";
        m_log = dir / "app.log";
        env.push_back(m_env);
        env.push_back(windowProcessAsanOptions());
        m_app = start({binary.string(), "--screen", "960x640", "--documents", docs.string(), "--website", website}, env,
                      m_log);
        const auto window =
            m_app > 0 ? output(m_env + " timeout 15 xdotool search --sync --name '^Vertaline$'") : std::nullopt;
        if (!window || window->empty()) {
            ADD_FAILURE() << "no window appeared";
            return "";
        }
        m_window = window->substr(0, window->find('\n'));
        return m_window;
    }
    // A real pointer (XTEST) moved to window position (wx, wy), then clicked, as a user's mouse
    // does. Keys and clicks sent to a window by id would skip the X server's own delivery.
    bool click(int wx, int wy) {
        if (!output(m_env + " xdotool mousemove --window " + m_window + " " + std::to_string(wx) + " " +
                    std::to_string(wy)))
            return false;
        std::this_thread::sleep_for(200ms);
        return output(m_env + " xdotool click 1").has_value();
    }
    // The logo (content (45, 295) at scale 2), pressed until `opened` holds: the chart shows it
    // after the splash, and a loaded machine may start the app late.
    bool pressLogoUntil(const std::function<bool()>& opened) {
        std::this_thread::sleep_for(3000ms);
        return waitFor(
            [&] {
                click(90, 590);
                return waitFor(opened, 3s);
            },
            30s);
    }

    pid_t m_xvfb = -1, m_app = -1;
    std::string m_display, m_env, m_window;
    fs::path m_log;
};

TEST_F(DesktopWindowSmokeTest, WindowAfterAClickMatchesTheHeadlessShot) {
    const std::string xvfb = onPath("Xvfb"), xdotool = onPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;

    const std::string display = startXvfb(dir.path());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // The script both runs follow: the welcome of the first run, a click in the middle,
    // time for everything it starts to settle.
    constexpr int kBeforeClickMs = 6000, kAfterClickMs = 4000;
    const double clickX = 240, clickY = 160;

    const fs::path windowShot = dir.path() / "window.png";
    fs::create_directories(dir.path() / "window-docs");
    m_app = start({binary.string(), "--screen", "960x640", "--documents", (dir.path() / "window-docs").string()},
                  {"DISPLAY=" + display, "VERTALINE_WINDOW_SHOT=" + windowShot.string(), windowProcessAsanOptions()},
                  dir.path() / "app.log");
    ASSERT_GT(m_app, 0);
    const auto launched = std::chrono::steady_clock::now();
    const auto window = output("DISPLAY=" + display + " timeout 15 " + xdotool + " search --sync --name '^Vertaline$'");
    ASSERT_TRUE(window && !window->empty()) << "no window appeared";
    const std::string id = window->substr(0, window->find('\n'));
    std::this_thread::sleep_until(launched + std::chrono::milliseconds(kBeforeClickMs));
    // At scale 2 content (240, 160) is window pixel (480, 320).
    ASSERT_TRUE(output("DISPLAY=" + display + " " + xdotool + " mousemove --window " + id + " " +
                       std::to_string(int(clickX * 2)) + " " + std::to_string(int(clickY * 2)) + " click 1"));
    std::this_thread::sleep_until(launched + std::chrono::milliseconds(kBeforeClickMs + kAfterClickMs));
    kill(m_app, SIGUSR1);
    // The shot is renamed into place once written, so it is whole as soon as it is there.
    for (int i = 0; i < 250 && !fs::exists(windowShot); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(windowShot)) << "the window wrote no screenshot";

    // Closing ends the app cleanly (SIGTERM arrives as SDL's quit event).
    kill(m_app, SIGTERM);
    EXPECT_EQ(waitExit(m_app, 5000ms), 0);
    m_app = -1;

    // The same headless.
    auto shoot = [&](const std::string& name, bool click) {
        AppOptions options;
        options.documents = dir.path() / (name + "-docs");
        fs::create_directories(*options.documents);
        HeadlessRun run(options);
        run.launch();
        run.runtime().advance(kBeforeClickMs);
        if (click) run.tap(clickX, clickY);
        run.runtime().advance(kAfterClickMs);
        const fs::path file = dir.path() / (name + ".png");
        EXPECT_EQ(writeScreenshot(run, file), "");
        return file;
    };
    const fs::path clicked = shoot("headless", true), unclicked = shoot("unclicked", false);

    std::string error;
    const Difference same = compareImages(windowShot, clicked, &error);
    ASSERT_EQ(error, "");
    // The window may draw through the GPU: edges are sampled a little differently there.
    EXPECT_LT(same.meanAbs, 4.0);
    EXPECT_LT(same.farFraction, 0.03);
    // When the click changes the screen, the window's picture shows that it arrived.
    const Difference byClick = compareImages(clicked, unclicked, &error);
    std::cout << "window vs headless: mean " << same.meanAbs << ", far " << same.farFraction << "; the click changed "
              << byClick.farFraction << " of the headless screen\n";
    if (const char* keep = std::getenv("VL_KEEP_SMOKE_SHOTS"); keep && *keep)
        for (const fs::path& f : {windowShot, clicked, unclicked})
            fs::copy_file(f, fs::path(keep) / f.filename(), fs::copy_options::overwrite_existing);
    if (byClick.farFraction > 0.02) {
        const Difference windowVsUnclicked = compareImages(windowShot, unclicked, &error);
        EXPECT_GT(windowVsUnclicked.farFraction, 0.02) << "the click did not reach the app";
    }
}

#if VL_HAVE_WEBKIT
// The colour at root position (x, y) of the X display as 0xRRGGBB (a 24-bit Xvfb screen), or
// -1 when it cannot be read.
long rootPixel(const std::string& display, int x, int y) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return -1;
    long rgb = -1;
    if (XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap)) {
        rgb = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return rgb;
}

bool near(long rgb, long want) {
    if (rgb < 0) return false;
    for (int shift : {0, 8, 16})
        if (std::abs(int(rgb >> shift & 0xff) - int(want >> shift & 0xff)) > 8) return false;
    return true;
}

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;  // x, y on the screen
};

// The app's window (an X window id in decimal, as xdotool prints it) on the screen, and the
// browser view if one is mapped among its children.
struct WindowPlaces {
    Geometry app;
    std::optional<Geometry> view;
};

std::optional<WindowPlaces> windowPlaces(const std::string& display, const std::string& appId) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return std::nullopt;
    const Window app = std::stoul(appId);
    std::optional<WindowPlaces> places;
    XWindowAttributes a{};
    Window child = 0, rootWindow = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int sx = 0, sy = 0;
    if (XGetWindowAttributes(d, app, &a) &&
        XTranslateCoordinates(d, app, DefaultRootWindow(d), 0, 0, &sx, &sy, &child) &&
        XQueryTree(d, app, &rootWindow, &parent, &children, &count)) {
        places = WindowPlaces{{sx, sy, a.width, a.height}, std::nullopt};
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes c{};
            char* name = nullptr;
            if (XGetWindowAttributes(d, children[i], &c) && c.map_state == IsViewable &&
                XFetchName(d, children[i], &name) && name && std::string(name) == "Vertaline web overlay")
                places->view = Geometry{sx + c.x, sy + c.y, c.width, c.height};
            if (name) XFree(name);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return places;
}

// The web overlay in the real window is a browser view: the page loads and shows over the
// overlay's rectangle, the page (not the app) gets the presses inside it, its links go only to
// web pages, it moves with the window, and the app's close button takes it away.
TEST_F(DesktopWindowSmokeTest, TheWebOverlayIsABrowserViewOverItsRectangle) {
    if (onPath("Xvfb").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;
    const fs::path site = dir.path() / "site";
    fs::create_directories(site);
    constexpr long kGreen = 0x00c000, kPurple = 0x800080;
    std::ofstream(site / "index.html")
        << "<html><body style='margin:0;background:#00c000'>"
           "<a href='page2.html' style='position:absolute;left:0;top:0;width:200px;height:100px;background:#f00'>2</a>"
           "<a href='tel:5551234' "
           "style='position:absolute;left:220px;top:0;width:200px;height:100px;background:#00f'>t</a>"
           "<a href='data:text/html,<body style=\"background:%23ff0\">made up</body>' "
           "style='position:absolute;left:0;top:120px;width:200px;height:100px;background:#0ff'>d</a>"
           // A frame may be built from a data: address; it shows inside the page.
           "<iframe src='data:text/html,<body style=\"margin:0;background:%23000080\"></body>' "
           "style='position:absolute;left:220px;top:120px;width:200px;height:100px;border:0'></iframe>"
           "</body></html>";
    std::ofstream(site / "page2.html") << "<html><body style='background:#800080'>two</body></html>";
    FeedServer server;
    const int port = server.start(site);

    const std::string id = openOnTheChart(binary, dir.path(), "127.0.0.1:" + std::to_string(port));
    ASSERT_FALSE(id.empty());
    const std::string &display = m_display, &env = m_env;
    const fs::path& log = m_log;
    std::optional<WindowPlaces> places;
    ASSERT_TRUE(pressLogoUntil([&] { return (places = windowPlaces(display, id)) && places->view; })) << fileText(log);
    // The overlay's rectangle is content (25, 37, 430, 258): window pixels (50, 74, 860, 516).
    const Geometry app = places->app, view = *places->view;
    EXPECT_EQ(view.x, app.x + 50);
    EXPECT_EQ(view.y, app.y + 74);
    EXPECT_EQ(view.w, 860);
    EXPECT_EQ(view.h, 516);
    const int cx = view.x + 430, cy = view.y + 300;
    EXPECT_TRUE(waitFor([&] { return near(rootPixel(display, cx, cy), kGreen); }, 15s))
        << "the page did not show; centre pixel " << std::hex << rootPixel(display, cx, cy) << "\n"
        << fileText(log);
    EXPECT_FALSE(near(rootPixel(display, app.x + 20, app.y + 300), kGreen)) << "the page spills out";

    // A link to anything but a web page is not followed; the page stays.
    ASSERT_TRUE(click(50 + 320, 74 + 50));
    EXPECT_TRUE(
        waitFor([&] { return fileText(log).find("web overlay: not following tel:5551234") != std::string::npos; }, 5s))
        << fileText(log);
    EXPECT_TRUE(near(rootPixel(display, cx, cy), kGreen));
    // Nor is a page made up from a data: address, while a frame built from one shows.
    EXPECT_TRUE(waitFor([&] { return near(rootPixel(display, view.x + 320, view.y + 170), 0x000080); }, 5s))
        << "the data: frame did not show";
    ASSERT_TRUE(click(50 + 100, 74 + 170));
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(near(rootPixel(display, cx, cy), kGreen)) << "the made-up page showed\n" << fileText(log);
    EXPECT_FALSE(near(rootPixel(display, cx, cy), 0xffff00));
    // A press on a link goes to the page, which follows it.
    ASSERT_TRUE(click(50 + 100, 74 + 50));
    EXPECT_TRUE(waitFor([&] { return near(rootPixel(display, cx, cy), kPurple); }, 10s)) << fileText(log);

    // The view is a child of the window: it moves with it.
    ASSERT_TRUE(output(env + " xdotool windowmove " + id + " 40 60"));
    EXPECT_TRUE(waitFor(
        [&] {
            places = windowPlaces(display, id);
            return places && places->app.x == 40 && places->view && places->view->x == places->app.x + 50 &&
                   places->view->y == places->app.y + 74;
        },
        5s));

    // The app's close button (content (430, 12)) takes the view away; the app had none of the
    // presses on the page (they would have closed nothing and left no line).
    ASSERT_TRUE(click(860, 24));
    EXPECT_TRUE(waitFor([&] { return (places = windowPlaces(display, id)) && !places->view; }, 5s)) << fileText(log);
    EXPECT_NE(fileText(log).find("close video popup"), std::string::npos);

    // Keys typed over the page are the page's, but Escape stays the app's back key: over the
    // page it closes the page; then on the chart nothing takes it, so the app closes.
    ASSERT_TRUE(click(90, 590));
    ASSERT_TRUE(waitFor([&] { return (places = windowPlaces(display, id)) && places->view; }, 10s)) << fileText(log);
    ASSERT_TRUE(output(env + " xdotool mousemove --window " + id + " 400 300"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(output(env + " xdotool key Escape"));  // XTEST: to the window under the pointer
    EXPECT_TRUE(waitFor([&] { return (places = windowPlaces(display, id)) && !places->view; }, 5s)) << fileText(log);
    ASSERT_TRUE(output(env + " xdotool key Escape"));
    EXPECT_EQ(waitExit(m_app, 10000ms), 0) << fileText(log);
    m_app = -1;
}

// A page that redirects to a file on this machine is refused (and whatever ends the page, the
// console line says why); the next overlay, with the server healthy again, shows its page.
TEST_F(DesktopWindowSmokeTest, AfterARefusedRedirectTheNextOverlayShowsItsPage) {
    if (onPath("Xvfb").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;
    const fs::path site = dir.path() / "site";
    fs::create_directories(site);
    constexpr long kGreen = 0x00c000;
    std::ofstream(site / "index.html") << "<html><body style='margin:0;background:#00c000'>home</body></html>";
    FeedServer server;
    const int port = server.start(site);
    FeedServerOptions foreign;
    foreign.fault = FeedFault::RedirectForeign;  // to file:///etc/passwd
    server.setOptions(foreign);

    const std::string id = openOnTheChart(binary, dir.path(), "127.0.0.1:" + std::to_string(port));
    ASSERT_FALSE(id.empty());
    const fs::path& log = m_log;
    std::optional<WindowPlaces> places;
    ASSERT_TRUE(pressLogoUntil([&] { return (places = windowPlaces(m_display, id)) && places->view; }))
        << fileText(log);
    // Refused by the view, or by WebKit, which ends the page's process for it: the line says so.
    const std::string address = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_TRUE(waitFor(
        [&] {
            const std::string text = fileText(log);
            return text.find("web overlay: not following file:///etc/passwd") != std::string::npos ||
                   text.find("web overlay: the process of the page " + address + " ended (it crashed)") !=
                       std::string::npos;
        },
        10s))
        << fileText(log);
    EXPECT_EQ(fileText(log).find("process ended\n"), std::string::npos) << "an end without its reason";
    std::this_thread::sleep_for(1000ms);
    const Geometry view = *places->view;
    const int cx = view.x + 430, cy = view.y + 300;
    EXPECT_FALSE(near(rootPixel(m_display, cx, cy), kGreen));

    // Closed (the close button, content (430, 12)) and opened again once the server is healthy.
    ASSERT_TRUE(click(860, 24));
    ASSERT_TRUE(waitFor([&] { return (places = windowPlaces(m_display, id)) && !places->view; }, 5s)) << fileText(log);
    server.setOptions(FeedServerOptions{});
    ASSERT_TRUE(pressLogoUntil([&] { return (places = windowPlaces(m_display, id)) && places->view; }))
        << fileText(log);
    EXPECT_TRUE(waitFor([&] { return near(rootPixel(m_display, cx, cy), kGreen); }, 15s))
        << "the page did not show; centre pixel " << std::hex << rootPixel(m_display, cx, cy) << "\n"
        << fileText(log);
    EXPECT_EQ(fileText(log).find("not following \n"), std::string::npos) << fileText(log);
    kill(m_app, SIGTERM);
    EXPECT_EQ(waitExit(m_app, 10000ms), 0) << fileText(log);
    m_app = -1;
}
#endif

// Without the browser view module beside the program, the overlay's page goes to the system
// browser once, with a console line saying why, and no view appears over the window.
TEST_F(DesktopWindowSmokeTest, WithoutTheBrowserViewTheOverlayFallsBackToTheSystemBrowser) {
    if (onPath("Xvfb").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path built = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(built)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;
    // A copy of the program in a folder of its own: nothing beside it.
    const fs::path binary = dir.path() / "bin" / "vertaline";
    fs::create_directories(binary.parent_path());
    fs::copy_file(built, binary);
    // No opener may really start a browser here: PATH holds nothing the opener could run.
    const std::string id = openOnTheChart(binary, dir.path(), "127.0.0.1:9", {"PATH=" + binary.parent_path().string()});
    ASSERT_FALSE(id.empty());
    const fs::path& log = m_log;
    const std::string line =
        "web overlay: this build has no browser view (no vertaline-webview.so beside the "
        "program); opening http://127.0.0.1:9 in the system browser";
    ASSERT_TRUE(pressLogoUntil([&] { return fileText(log).find(line) != std::string::npos; })) << fileText(log);
    std::this_thread::sleep_for(500ms);
    const std::string text = fileText(log);
    EXPECT_EQ(text.find(line), text.rfind(line)) << "opened more than once:\n" << text;
#if VL_HAVE_WEBKIT
    const auto places = windowPlaces(m_display, id);
    ASSERT_TRUE(places);
    EXPECT_FALSE(places->view);
#endif
    kill(m_app, SIGTERM);
    EXPECT_EQ(waitExit(m_app, 10000ms), 0) << fileText(log);
    m_app = -1;
}

// The first run's tour and a clinic call in the window with the keyboard alone: real key
// presses (XTEST) through SDL's key events and the platform's keyboard focus. Which keys to
// press is worked out by the same journey headless, so the window follows the app's own
// reading order rather than a count written down here; the window's diagnostic lines show
// that each step arrived.
TEST_F(DesktopWindowSmokeTest, TheTourAndAClinicCallByKeyboardAlone) {
    const std::string xdotool = onPath("xdotool");
    if (onPath("Xvfb").empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;
    FeedServer server;
    server.start(fs::path(VL_SOURCE_DIR) / "demo");
    const std::string feeds = server.baseUrl();
    const std::string firstClinic =
        "Meridell Wellness - Brindlewood, 1420 Prairie View Rd, Brindlewood, IL, (217) 555-0142";
    constexpr int kSplashMs = 4000;

    struct Press {
        std::string key;  // the X key name
        int waitMs;
    };
    std::vector<Press> presses;
    {
        AppOptions options;
        options.documents = dir.path() / "headless-docs";
        options.feedServer = feeds;
        fs::create_directories(*options.documents);
        HeadlessRun run(options);
        run.launch();
        run.runtime().advance(kSplashMs);
        auto press = [&](const std::string& name, const std::string& xkey, int waitMs) {
            run.runtime().key(name, "down");
            run.runtime().key(name, "up");
            run.runtime().advance(waitMs);
            presses.push_back({xkey, waitMs});
        };
        auto focused = [&] {
            const auto f = run.host().keyboard().focused();
            return f ? f->name : std::string();
        };
        auto reaches = [&](const std::string& name) {
            for (const auto& a : run.host().accessibleObjects())
                if (a.name == name) return true;
            return false;
        };
        auto tabTo = [&](const std::string& name) {
            for (int i = 0; i < 80; ++i) {
                press("tab", "Tab", 120);
                if (focused() == name) return true;
            }
            return false;
        };
        for (int step = 0; step < 8 && reaches("Guided tour"); ++step) {
            press("tab", "Tab", 120);
            press("return", "Return", 400);
        }
        ASSERT_FALSE(reaches("Guided tour"));
        ASSERT_TRUE(tabTo("Clinic Finder"));
        press("return", "Return", 1200);
        ASSERT_TRUE(tabTo("Illinois"));
        press("space", "space", 2500);
        ASSERT_TRUE(tabTo(firstClinic));
        press("return", "Return", 800);
        ASSERT_TRUE(tabTo("Call the clinic"));
        press("return", "Return", 800);
        ASSERT_FALSE(run.device().opened().empty());
        ASSERT_EQ(run.device().opened().back(), "tel:(217) 555-0142");
    }

    const std::string display = startXvfb(dir.path());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string env = "DISPLAY=" + display;
    const fs::path docs = dir.path() / "window-docs", log = dir.path() / "app.log", noPrograms = dir.path() / "bin";
    fs::create_directories(docs);
    fs::create_directories(noPrograms);
    // No program to hand the telephone link to, so the call starts nothing on this machine.
    m_app = start({binary.string(), "--screen", "960x640", "--documents", docs.string(), "--feed-server", feeds},
                  {env, "PATH=" + noPrograms.string(), windowProcessAsanOptions()}, log);
    ASSERT_GT(m_app, 0);
    const auto launched = std::chrono::steady_clock::now();
    const auto window = output(env + " timeout 15 " + xdotool + " search --sync --name '^Vertaline$'");
    ASSERT_TRUE(window && !window->empty()) << "no window appeared";
    const std::string id = window->substr(0, window->find('\n'));
    ASSERT_TRUE(output(env + " " + xdotool + " windowfocus --sync " + id)) << "cannot give the window the keyboard";
    std::this_thread::sleep_until(launched + std::chrono::milliseconds(kSplashMs));
    for (const Press& p : presses) {
        ASSERT_TRUE(output(env + " " + xdotool + " key " + p.key));
        std::this_thread::sleep_for(std::chrono::milliseconds(p.waitMs));
    }
    const auto logged = [&](const std::string& line) {
        return waitFor([&] { return fileText(log).find(line) != std::string::npos; }, 5s);
    };
    EXPECT_TRUE(logged("Directions Step 7")) << fileText(log);
    EXPECT_TRUE(logged("FindChiroList Selected")) << fileText(log);
    // The call buzzes before it dials; a window under Xvfb has no haptic device and says so.
    EXPECT_TRUE(logged("vibrate: no haptic device here")) << fileText(log);

    kill(m_app, SIGTERM);
    EXPECT_EQ(waitExit(m_app, 5000ms), 0);
    m_app = -1;
}

// The processes whose parent is `parent` and whose program is `binary` (a fork of it), alive
// (a zombie no longer counts).
std::vector<pid_t> forksOf(pid_t parent, const fs::path& binary) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        std::error_code ec;
        if (ppid == parent && state != 'Z' && fs::read_symlink(entry.path() / "exe", ec) == binary)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// SDL shows an alert's box from a process of its own. However the app ends while its alert
// shows (closed, as SIGTERM closes it; Escape in its window; killed outright), that process ends
// with it: no box is left on the screen, no process behind.
TEST_F(DesktopWindowSmokeTest, EndingTheAppWhileAnAlertShowsTakesItsBoxWithIt) {
    if (onPath("Xvfb").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::canonical(fs::path(VL_BINARY_DIR) / "vertaline");
    test::ScratchDir dir;
    // A server that answers every feed with an error page: the clinic list's alert shows.
    FeedServer server;
    const int port = server.start(fs::path(VL_SOURCE_DIR) / "demo");
    FeedServerOptions faults;
    faults.fault = FeedFault::ServerError;
    server.setOptions(faults);
    const std::string display = startXvfb(dir.path());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string env = "DISPLAY=" + display;
    for (const std::string way : {"SIGTERM", "Escape", "SIGKILL"}) {
        SCOPED_TRACE(way);
        const fs::path docs = dir.path() / ("docs-" + way), log = dir.path() / ("app-" + way + ".log");
        fs::create_directories(docs);
        std::ofstream(docs / "data.txt") << "FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~whatDevice=Android~";
        m_app = start({binary.string(), "--screen", "960x640", "--documents", docs.string(), "--feed-server",
                       "127.0.0.1:" + std::to_string(port)},
                      {env, windowProcessAsanOptions()}, log);
        ASSERT_GT(m_app, 0);
        const auto window = output(env + " timeout 15 xdotool search --sync --name '^Vertaline$'");
        ASSERT_TRUE(window && !window->empty()) << "no window appeared";
        m_env = env;
        m_window = window->substr(0, window->find('\n'));
        // The menu bar's clinic finder (content (150, 18)), then Illinois (content (100, 160)),
        // until the alert's box process is there.
        std::this_thread::sleep_for(3000ms);
        std::vector<pid_t> boxes;
        const std::size_t requestsBefore = server.requestCount();
        ASSERT_TRUE(waitFor(
            [&] {
                click(300, 36);
                std::this_thread::sleep_for(1000ms);
                click(200, 320);
                return waitFor([&] { return server.requestCount() > requestsBefore; }, 3s);
            },
            30s))
            << fileText(log);
        const bool shown = waitFor([&] { return !(boxes = forksOf(m_app, binary)).empty(); }, 10s);
        if (!shown && fileText(log).find("could not be shown") != std::string::npos)
            GTEST_SKIP() << "no message box can be shown here (no zenity, no X core fonts):\n" << fileText(log);
        ASSERT_TRUE(shown) << fileText(log);
        std::this_thread::sleep_for(500ms);
        if (way == "SIGTERM") {
            kill(m_app, SIGTERM);
        } else if (way == "Escape") {
            ASSERT_TRUE(output(env + " xdotool windowfocus --sync " + m_window + " key Escape"));
        } else {
            kill(m_app, SIGKILL);
        }
        const int status = waitExit(m_app, 5000ms);
        m_app = -1;
        if (way != "SIGKILL") {
            EXPECT_EQ(status, 0) << fileText(log);
        }
        for (pid_t box : boxes) {
            EXPECT_TRUE(waitFor([&] { return gone(box); }, 3s)) << "the box's process " << box << " outlived the app";
            if (!gone(box)) kill(box, SIGKILL);
        }
    }
}

// Asks the window for a screenshot into `shotFile` (the test hook) and moves it to `to`.
bool windowShot(pid_t app, const fs::path& shotFile, const fs::path& to) {
    fs::remove(shotFile);
    kill(app, SIGUSR1);
    for (int i = 0; i < 150 && !fs::exists(shotFile); ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);  // let the file be written whole
    if (!fs::exists(shotFile)) return false;
    fs::rename(shotFile, to);
    return true;
}

// A clinic list whose server stalls after the headers: while the app waits for the feed the
// window goes on drawing (the indicator turns from one screenshot to the next), and closing the
// window ends the app at once, the partial feed file gone with it.
TEST_F(DesktopWindowSmokeTest, AStalledDownloadKeepsTheIndicatorTurningAndClosesAtOnce) {
    if (onPath("Xvfb").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;
    const fs::path site = dir.path() / "site", tmp = dir.path() / "tmp", shot = dir.path() / "shot.png";
    fs::create_directories(site / "RSS_App");
    fs::create_directories(tmp);
    std::ofstream(site / "RSS_App" / "FindChiroList_IL.xml") << "<rss><channel><title>x</title></channel></rss>";
    FeedServer server;
    const int port = server.start(site);
    FeedServerOptions options;
    options.fault = FeedFault::Stall;
    server.setOptions(options);

    const std::string id = openOnTheChart(binary, dir.path(), "127.0.0.1:9",
                                          {"VERTALINE_FEED_SERVER=127.0.0.1:" + std::to_string(port),
                                           "VERTALINE_WINDOW_SHOT=" + shot.string(), "TMPDIR=" + tmp.string()});
    ASSERT_FALSE(id.empty());
    // The menu bar's clinic finder (content (150, 18)), then Illinois (content (100, 160)),
    // until the feed is asked for.
    std::this_thread::sleep_for(3000ms);
    ASSERT_TRUE(waitFor(
        [&] {
            click(300, 36);
            std::this_thread::sleep_for(700ms);
            click(200, 320);
            return waitFor([&] { return server.requestCount() > 0; }, 2s);
        },
        30s))
        << fileText(m_log);
    std::this_thread::sleep_for(300ms);
    const fs::path first = dir.path() / "first.png", second = dir.path() / "second.png";
    ASSERT_TRUE(windowShot(m_app, shot, first)) << "no frame while the download waits\n" << fileText(m_log);
    std::this_thread::sleep_for(250ms);
    ASSERT_TRUE(windowShot(m_app, shot, second)) << "no frame while the download waits\n" << fileText(m_log);
    std::string error;
    const Difference moved = compareImages(first, second, &error);
    ASSERT_EQ(error, "");
    // Nothing of the app runs meanwhile: what changes is the indicator, a small part.
    EXPECT_GT(moved.meanAbs, 0.0) << "the indicator did not turn";
    EXPECT_LT(moved.farFraction, 0.05);
    EXPECT_EQ(server.requestCount(), 1u);

    // Closing (SIGTERM arrives as SDL's quit event, as the window's close button does).
    kill(m_app, SIGTERM);
    EXPECT_EQ(waitExit(m_app, 1000ms), 0) << "the app did not end within a second\n" << fileText(m_log);
    m_app = -1;
    std::size_t left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tmp)) left += entry.is_regular_file();
    EXPECT_EQ(left, 0u) << "a feed file was left behind";
}

// The window resized (no window manager: xdotool sets the size) to a 20:9 shape: the chart
// that shows keeps the edges it was built with, letterboxed between black bands, and the state
// picker opened then is laid out for the new shape, as a headless run at that size shows it.
TEST_F(DesktopWindowSmokeTest, AfterAResizeTheNextSceneIsBuiltForTheNewShape) {
    if (onPath("Xvfb").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;
    const fs::path shot = dir.path() / "shot.png";
    const std::string id =
        openOnTheChart(binary, dir.path(), "127.0.0.1:9", {"VERTALINE_WINDOW_SHOT=" + shot.string()});
    ASSERT_FALSE(id.empty());
    std::this_thread::sleep_for(3000ms);
    constexpr int kWidth = 1200, kHeight = 540;
    ASSERT_TRUE(output(m_env + " xdotool windowsize " + m_window + " " + std::to_string(kWidth) + " " +
                       std::to_string(kHeight)));
    std::this_thread::sleep_for(500ms);

    // The chart, built for 3:2, fits the height: 480 x 320 content units at 1.6875 pixels each,
    // 195 pixels of black band on either side.
    const fs::path chart = dir.path() / "chart.png";
    ASSERT_TRUE(windowShot(m_app, shot, chart)) << fileText(m_log);
    {
        SDL_Surface* raw = IMG_Load(chart.c_str());
        ASSERT_NE(raw, nullptr);
        SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_EQ(img->w, kWidth);
        ASSERT_EQ(img->h, kHeight);
        auto pixel = [img](int x, int y) {
            return reinterpret_cast<Uint32*>(static_cast<Uint8*>(img->pixels) + y * img->pitch)[x] & 0xffffff;
        };
        for (int y : {10, 270, 530}) {
            EXPECT_EQ(pixel(20, y), 0u) << "left band at y " << y;
            EXPECT_EQ(pixel(kWidth - 20, y), 0u) << "right band at y " << y;
        }
        EXPECT_NE(pixel(kWidth / 2, kHeight / 2), 0u);
        SDL_FreeSurface(img);
        SDL_FreeSurface(raw);
    }

    // The menu bar's clinic finder, content (150, 18), lies at window (195 + 150 * 1.6875, 30).
    ASSERT_TRUE(click(448, 30));
    std::this_thread::sleep_for(1500ms);
    const fs::path picker = dir.path() / "picker.png";
    ASSERT_TRUE(windowShot(m_app, shot, picker)) << fileText(m_log);
    kill(m_app, SIGTERM);
    EXPECT_EQ(waitExit(m_app, 5000ms), 0);
    m_app = -1;

    AppOptions options;
    options.documents = dir.path() / "headless-docs";
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    fs::create_directories(*options.documents);
    std::ofstream(*options.documents / "data.txt")
        << "FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~whatDevice=Android~";
    HeadlessRun run(options);
    run.launch();
    run.runtime().advance(3000);
    run.host().scenes().openScene("RuduZUzodo_PickLocation");
    run.runtime().advance(1500);
    const fs::path headless = dir.path() / "headless.png";
    ASSERT_EQ(writeScreenshot(run, headless), "");
    std::string error;
    const Difference same = compareImages(picker, headless, &error);
    ASSERT_EQ(error, "");
    EXPECT_LT(same.meanAbs, 4.0);
    EXPECT_LT(same.farFraction, 0.03);
    if (const char* keep = std::getenv("VL_KEEP_SMOKE_SHOTS"); keep && *keep)
        for (const fs::path& f : {chart, picker, headless})
            fs::copy_file(f, fs::path(keep) / f.filename(), fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace vl

#if VL_HAVE_WEBKIT
namespace vl {
namespace {

// The effect panel's tab under a real mouse held as long as a finger rests on a phone (X's own
// input, 100 ms between press and release), each press after a rest in which the window's loop
// goes to sleep. Every press moves the panel: out, in, out... (When input reached the app at
// the time of the loop's last wake, the panel's 600 ms state change ran between the press and
// the release, and the release took the panel back at once.) The screen is read from the X
// server, not through the window's shot hook, whose check for its signal would wake the loop.
TEST_F(DesktopWindowSmokeTest, TheMouseHeldOnThePanelsTabAfterRestsMovesItEveryTime) {
    if (onPath("Xvfb").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;
    const std::string id = openOnTheChart(binary, dir.path(), "127.0.0.1:9");
    ASSERT_FALSE(id.empty());
    std::this_thread::sleep_for(4000ms);  // the chart after the splash, at rest
    const auto places = windowPlaces(m_display, id);
    ASSERT_TRUE(places);
    // Points the pulled-out panel covers and the tab at rest does not (content x 100 to 340).
    auto look = [&] {
        std::vector<long> pixels;
        for (int cx = 100; cx <= 340; cx += 40)
            for (int cy = 70; cy <= 290; cy += 55)
                pixels.push_back(rootPixel(m_display, places->app.x + 2 * cx, places->app.y + 2 * cy));
        return pixels;
    };
    auto differing = [](const std::vector<long>& a, const std::vector<long>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += !near(a[i], b[i]);
        return n;
    };
    ASSERT_TRUE(output(m_env + " xdotool mousemove --window " + id + " 80 400"));
    std::vector<std::vector<long>> seen{look()};
    for (int i = 1; i <= 10; ++i) {
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(output(m_env + " xdotool mousedown 1 sleep 0.1 mouseup 1"));
        std::this_thread::sleep_for(900ms);  // the panel's move and state change: 600 ms
        seen.push_back(look());
    }
    const int points = static_cast<int>(seen[0].size());
    ASSERT_GT(differing(seen[0], seen[1]), points / 3) << "the first press did not bring the panel out\n"
                                                       << fileText(m_log);
    for (int i = 2; i <= 10; ++i) {
        SCOPED_TRACE("press " + std::to_string(i));
        EXPECT_LE(differing(seen[i], seen[i - 2]), 1) << "not as two presses before";
        EXPECT_GT(differing(seen[i], seen[i - 1]), points / 3) << "the press left the panel as it was";
    }
}

}  // namespace
}  // namespace vl
#endif
