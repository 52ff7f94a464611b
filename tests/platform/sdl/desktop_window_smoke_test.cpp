// The real window under a virtual X server: start `vertaline`, click into it with xdotool
// (real X input, through SDL's event loop and the mouse-as-finger mapping), read the window
// back through the desktop host's test hook (VERTALINE_WINDOW_SHOT + SIGUSR1) and compare it
// with the headless `shot` of the same script. Skipped when Xvfb or xdotool is missing.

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
#include <iostream>
#include <sstream>
#include <thread>

#include "app/screenshot.h"
#include "support/scratch_dir.h"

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
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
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
    pid_t m_xvfb = -1, m_app = -1;
};

TEST_F(DesktopWindowSmokeTest, WindowAfterAClickMatchesTheHeadlessShot) {
    const std::string xvfb = onPath("Xvfb"), xdotool = onPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path binary = fs::path(VL_BINARY_DIR) / "vertaline";
    if (!fs::exists(binary)) GTEST_SKIP() << "the vertaline binary is not built";
    test::ScratchDir dir;

    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    m_xvfb = start({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                   {}, dir.path() / "xvfb.log");
    close(fds[1]);
    ASSERT_GT(m_xvfb, 0);
    std::string number;
    for (char c; read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;

    // The script both runs follow: the welcome of the first run, a click in the middle,
    // time for everything it starts to settle.
    constexpr int kBeforeClickMs = 6000, kAfterClickMs = 4000;
    const double clickX = 240, clickY = 160;

    const fs::path windowShot = dir.path() / "window.png";
    fs::create_directories(dir.path() / "window-docs");
    // In the sanitizer pass the window process loads the system's X11, GL driver and D-Bus
    // libraries, which keep a few allocations until exit (LeakSanitizer sees them as leaks in
    // modules it cannot even name once the driver is unloaded). Leak checking is therefore off
    // for this one process; the app's own code is leak-checked by every headless test, which
    // runs the same scenes. Address and undefined-behaviour checks stay on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
    m_app = start({binary.string(), "--screen", "960x640", "--documents", (dir.path() / "window-docs").string()},
                  {"DISPLAY=" + display, "VERTALINE_WINDOW_SHOT=" + windowShot.string(), asanOptions},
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
    for (int i = 0; i < 150 && !fs::exists(windowShot); ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);  // let the file be written whole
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
    std::cout << "window vs headless: mean " << same.meanAbs << ", far " << same.farFraction
              << "; the click changed " << byClick.farFraction << " of the headless screen\n";
    if (const char* keep = std::getenv("VL_KEEP_SMOKE_SHOTS"); keep && *keep)
        for (const fs::path& f : {windowShot, clicked, unclicked}) fs::copy_file(f, fs::path(keep) / f.filename(), fs::copy_options::overwrite_existing);
    if (byClick.farFraction > 0.02) {
        const Difference windowVsUnclicked = compareImages(windowShot, unclicked, &error);
        EXPECT_GT(windowVsUnclicked.farFraction, 0.02) << "the click did not reach the app";
    }
}

}  // namespace
}  // namespace vl
