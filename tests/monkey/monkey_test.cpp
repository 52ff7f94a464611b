// The monkey: drives the whole app headless from a seed with random taps, touches, drags,
// keys, application events, waits, restarts and feed-server faults, and checks after every
// single event that
//   - the scene that shows is one of the app's scenes;
//   - data.txt loads to exactly the settings that are in memory;
//   - the number of live display objects stays bounded;
//   - the activity indicator does not stay up (a scene hand-over that never finished);
//   - nothing handed to the system or shown in a web overlay has a scheme it must not have.
// A crash, a sanitizer report or a failed check prints the seed and the event index.
//
// Replaying: VL_MONKEY_SEED=S VL_MONKEY_EVENTS=N (N = the failing index + 1) runs the same
// events again. VL_MONKEY_EVENTS also makes a longer run (the default is 200000 events).
//
// The clinic lists download from the demo feed server, run in-process on loopback; the monkey
// switches it between serving normally and the fault modes that answer at once (the slow
// ones would only make the run longer, and the clinic tests cover them).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/headless_run.h"
#include "platform/core/hit_test.h"
#include "shell/settings.h"
#include "support/scratch_dir.h"
#include "tools/feedserver/feed_server.h"

#if defined(__SANITIZE_ADDRESS__)
#define VL_MONKEY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_MONKEY_SANITIZED 1
#endif
#endif
#ifdef VL_MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDefaultSeed = 20240611;
constexpr long kDefaultEvents = 200000;
// Far above what any scene shows (the spine chart with its menus and lists is the largest);
// a scene or timer that leaks objects on every visit crosses it within a few thousand visits.
constexpr std::size_t kLiveObjectLimit = 6000;

// Longer than any hand-over the scenes make (the splash's is 2100 ms).
constexpr double kIndicatorLimitMs = 10000;

const std::array<const char*, 6> kSceneNames = {"SplashScreen", "Spine",         "RuduZUzodo_PickLocation",
                                                "RuduZUzodo",   "RuduZUzodo-KY", "RuduZUzodo-TX"};

// Screens a restart picks from: the worked shapes of the display configuration.
const std::array<std::pair<int, int>, 4> kScreens = {{{960, 640}, {480, 320}, {852, 480}, {640, 480}}};

// Fault modes that answer at once; None is listed several times so the lists mostly load.
const std::array<vl::FeedFault, 14> kFaults = {
    vl::FeedFault::None,         vl::FeedFault::None,           vl::FeedFault::None,        vl::FeedFault::None,
    vl::FeedFault::None,         vl::FeedFault::EmptyBody,      vl::FeedFault::ServerError, vl::FeedFault::NotFound,
    vl::FeedFault::WrongType,    vl::FeedFault::RandomBytes,    vl::FeedFault::CutShort,    vl::FeedFault::Redirect,
    vl::FeedFault::RedirectLoop, vl::FeedFault::RedirectForeign};

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    return (end && *end == '\0' && value >= 0) ? static_cast<long>(value) : fallback;
}

// ---- what a crash prints ----
// A crash or sanitizer report cannot go through GoogleTest, so the seed and the index of the
// event under way are kept where a signal handler (or the sanitizer's death callback) can
// write them with async-signal-safe calls only.
volatile std::uint64_t g_seed = 0;
volatile long g_event = -1;

void writeNumber(std::uint64_t n) {
    char digits[24];
    int i = sizeof digits;
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n && i > 0);
    [[maybe_unused]] auto ignored = ::write(2, digits + i, sizeof digits - i);
}

void reportCrash() {
    if (g_event < 0) return;
    const char a[] = "\nmonkey: crashed at seed ";
    const char b[] = ", event index ";
    const char c[] = " (replay with VL_MONKEY_SEED and VL_MONKEY_EVENTS = index + 1)\n";
    [[maybe_unused]] auto r1 = ::write(2, a, sizeof a - 1);
    writeNumber(g_seed);
    [[maybe_unused]] auto r2 = ::write(2, b, sizeof b - 1);
    writeNumber(static_cast<std::uint64_t>(g_event));
    [[maybe_unused]] auto r3 = ::write(2, c, sizeof c - 1);
}

extern "C" void onFatalSignal(int signal) {
    reportCrash();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCrashReport() {
    static bool installed = false;
    if (installed) return;
    installed = true;
#ifdef VL_MONKEY_SANITIZED
    // The sanitizer prints its own report first, then calls this before the process ends.
    __sanitizer_set_death_callback(reportCrash);
    ::signal(SIGABRT, onFatalSignal);
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(s, onFatalSignal);
#endif
}

std::string describe(const vl::SettingsTable& table) { return vl::formatSettings(table); }

// What a table in memory comes back as from data.txt, by the file format's rules as this test
// reads them (not by the code under test): every value is written as text, "key=value~" or
// "key:subkey=value~" per group entry; an entry whose texts hold "~", ":" or "=" cannot be
// written, nor can an empty value; numbers are written with 14 significant digits; on reading,
// "true" and "false" become true and false, a text that is a decimal number becomes a number,
// and a key that is a decimal number a number key.
std::optional<double> plainDecimal(const std::string& text) {
    static const std::regex number(R"([ \t\n\v\f\r]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t\n\v\f\r]*)");
    if (!std::regex_match(text, number)) return std::nullopt;
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::string asWritten(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14g", v);
    return buffer;
}

template <class Value>
std::optional<std::string> writtenText(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, double>)
                return asWritten(v);
            else if constexpr (std::is_same_v<T, bool>)
                return std::string(v ? "true" : "false");
            else
                return std::nullopt;  // a group: written entry by entry
        },
        value);
}

bool writable(const std::string& text) { return text.find_first_of("~:=") == std::string::npos; }

vl::SettingScalar readValue(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    if (const auto n = plainDecimal(text)) return *n;
    return text;
}

vl::SettingKey readKey(const std::string& text) {
    if (const auto n = plainDecimal(text)) return *n;
    return text;
}

vl::SettingsTable afterSaveAndLoad(const vl::SettingsTable& memory) {
    vl::SettingsTable out;
    for (const auto& [key, value] : memory) {
        const std::string keyText = *writtenText(key);
        if (!writable(keyText)) continue;
        if (const auto* group = std::get_if<vl::SettingGroup>(&value)) {
            vl::SettingGroup read;
            for (const auto& [subkey, scalar] : *group) {
                const std::string subkeyText = *writtenText(subkey), text = *writtenText(scalar);
                if (!writable(subkeyText) || !writable(text) || subkeyText.empty() || text.empty()) continue;
                read[readKey(subkeyText)] = readValue(text);
            }
            if (!read.empty()) out[readKey(keyText)] = std::move(read);
            continue;
        }
        const std::string text = *writtenText(value);
        if (keyText.empty() || !writable(text) || text.empty()) continue;
        std::visit([&](const auto& v) { out[readKey(keyText)] = v; }, readValue(text));
    }
    return out;
}

bool allowedScheme(const std::string& url, std::initializer_list<const char*> schemes) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(schemes.begin(), schemes.end(), [&](const char* s) { return scheme == s; });
}

class Monkey {
public:
    Monkey(std::uint64_t seed, const fs::path& documents, vl::FeedServer& server)
        : m_random(seed), m_documents(documents), m_server(server) {}

    // Runs `events` events; returns the first failed check, or nothing.
    std::optional<std::string> run(long events) {
        startApp(960, 640);
        if (auto failure = check()) return "after start-up: " + *failure;
        while (m_index < events) {
            if (m_pending.empty()) plan();
            Action action = std::move(m_pending.front());
            m_pending.pop_front();
            g_event = m_index;
            remember(action.what);
            try {
                action.perform();
            } catch (const std::exception& error) {
                return std::string("an exception escaped: ") + error.what();
            }
            if (auto failure = check()) return *failure;
            ++m_index;
        }
        g_event = -1;
        return std::nullopt;
    }

    long index() const { return m_index; }
    std::string recentEvents() const {
        std::string out;
        for (const std::string& line : m_recent) out += "    " + line + "\n";
        return out;
    }
    std::string summary() {
        std::ostringstream out;
        out << "scenes opened:";
        for (const auto& [name, count] : m_visits) out << " " << name << " " << count;
        out << "; alerts answered " << m_alertsAnswered << ", restarts " << m_restarts << ", feed fault changes "
            << m_faultChanges << ", addresses opened " << m_urlsOpened << ", web overlays " << m_webOverlays
            << ", most live objects " << m_maxLive << ", virtual time "
            << static_cast<long>((m_virtualMs + app().runtime().now()) / 1000) << " s";
        return out.str();
    }
    const std::map<std::string, long>& visits() const { return m_visits; }

private:
    struct Action {
        std::string what;
        std::function<void()> perform;
    };

    vl::HeadlessRun& app() { return *m_run; }

    void startApp(int width, int height) {
        if (m_run) m_virtualMs += m_run->runtime().now();
        m_run.reset();
        vl::AppOptions options;
        options.headless = true;
        options.documents = m_documents;
        options.screenWidth = width;
        options.screenHeight = height;
        options.feedServer = m_server.baseUrl();
        options.website = m_server.baseUrl();
        m_run = std::make_unique<vl::HeadlessRun>(options);
        m_run->launch();
        m_lastScenesOpened = 0;
        m_urlsSeen = 0;
        m_lastWeb.reset();
        m_indicatorSince.reset();
    }

    // ---- the random user ----
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    vl::Point randomPoint() {
        const vl::ContentMetrics& m = app().host().metrics();
        // A little beyond the visible edges as well: fingers land on the very border.
        return {uniform(m.edgeLeft - 4, m.edgeRight + 4), uniform(m.edgeTop - 4, m.edgeBottom + 4)};
    }

    // A point on an object that listens for touches or taps, when one shows; taps anywhere
    // would seldom find the small controls that lead from scene to scene.
    std::optional<vl::Point> pointOnAListener() {
        std::vector<vl::Box> boxes;
        const vl::ContentMetrics& m = app().host().metrics();
        std::function<void(const vl::DisplayObject&)> visit = [&](const vl::DisplayObject& object) {
            if (!object.isVisible) return;
            if ((object.hasTapListener() || object.hasTouchListener()) && vl::passesHitRule(object)) {
                vl::Box box = object.contentBounds();
                const double left = std::max(box.x, m.edgeLeft), top = std::max(box.y, m.edgeTop);
                const double right = std::min(box.x + box.w, m.edgeRight);
                const double bottom = std::min(box.y + box.h, m.edgeBottom);
                if (right > left && bottom > top) boxes.push_back({left, top, right - left, bottom - top});
            }
            if (object.kind() == vl::ObjectKind::Group) {
                for (const auto& child : static_cast<const vl::Group&>(object).children()) visit(*child);
            }
        };
        visit(app().runtime().stage());
        if (boxes.empty()) return std::nullopt;
        const vl::Box& box = boxes[static_cast<std::size_t>(between(0, static_cast<int>(boxes.size()) - 1))];
        return vl::Point{uniform(box.x, box.x + box.w), uniform(box.y, box.y + box.h)};
    }

    vl::Point target() {
        if (chance(0.6)) {
            if (auto p = pointOnAListener()) return *p;
        }
        return randomPoint();
    }

    static std::string at(vl::Point p) {
        std::ostringstream out;
        out.precision(5);
        out << p.x << " " << p.y;
        return out.str();
    }

    void add(std::string what, std::function<void()> perform) {
        m_pending.push_back({std::move(what), std::move(perform)});
    }

    void addTouch(int finger, vl::TouchPhase phase, vl::Point p) {
        static const char* names[] = {"down", "move", "up", "cancel"};
        add(std::string(names[static_cast<int>(phase)]) + (finger == 1 ? " " : " finger 2 ") + at(p),
            [this, finger, phase, p] { app().runtime().touch(finger, phase, p.x, p.y); });
    }

    void addWait(double ms) {
        add("wait " + std::to_string(static_cast<long>(ms)), [this, ms] { app().runtime().advance(ms); });
    }

    // Plans the next event, or the next few for a gesture (each is checked on its own).
    void plan() {
        if (app().device().alertShowing() && chance(0.6)) {
            const int buttons = static_cast<int>(app().device().alert()->buttons.size());
            const int button = buttons > 0 ? between(1, buttons) : 1;
            add("alert " + std::to_string(button), [this, button] {
                if (app().device().pressAlertButton(button)) ++m_alertsAnswered;
            });
            return;
        }
        const int roll = between(0, 999);
        if (roll < 200) {
            const vl::Point p = target();
            add("tap " + at(p), [this, p] { app().tap(p.x, p.y); });
        } else if (roll < 300) {
            // A touch that may stray: began, a few moves, ended or cancelled, time passing.
            vl::Point p = target();
            addTouch(1, vl::TouchPhase::Began, p);
            for (int moves = between(0, 6); moves > 0; --moves) {
                if (chance(0.5)) addWait(between(1, 40));
                p = {p.x + uniform(-12, 12), p.y + uniform(-12, 12)};
                addTouch(1, vl::TouchPhase::Moved, p);
            }
            addTouch(1, chance(0.9) ? vl::TouchPhase::Ended : vl::TouchPhase::Cancelled, p);
        } else if (roll < 360) {
            // A drag: a long, mostly vertical stroke over many frames (the chart and the lists
            // scroll this way).
            vl::Point p = target();
            addTouch(1, vl::TouchPhase::Began, p);
            const double dx = uniform(-60, 60), dy = uniform(-400, 400);
            const int steps = between(4, 24);
            for (int i = 0; i < steps; ++i) {
                addWait(vl::Runtime::kFrameMs);
                p = {p.x + dx / steps, p.y + dy / steps};
                addTouch(1, vl::TouchPhase::Moved, p);
            }
            addTouch(1, chance(0.9) ? vl::TouchPhase::Ended : vl::TouchPhase::Cancelled, p);
        } else if (roll < 375) {
            // A second finger, alone or across the first one's gesture.
            const vl::Point p = randomPoint();
            addTouch(2, vl::TouchPhase::Began, p);
            if (chance(0.5)) addTouch(1, vl::TouchPhase::Moved, randomPoint());
            addTouch(2, chance(0.5) ? vl::TouchPhase::Ended : vl::TouchPhase::Cancelled, p);
        } else if (roll < 395) {
            // A lone phase: an end without a beginning, a move after the end.
            static const vl::TouchPhase phases[] = {vl::TouchPhase::Moved, vl::TouchPhase::Ended,
                                                    vl::TouchPhase::Cancelled};
            addTouch(1, phases[between(0, 2)], randomPoint());
        } else if (roll < 640) {
            // Waits: mostly short (double-tap windows, frames), some long enough for the
            // splash, tweens and scene hand-overs to finish.
            const int kind = between(0, 9);
            addWait(kind < 5 ? between(0, 60) : kind < 9 ? between(60, 700) : between(700, 3000));
        } else if (roll < 700) {
            add("key back down", [this] { app().runtime().key("back", "down"); });
            if (chance(0.9)) add("key back up", [this] { app().runtime().key("back", "up"); });
        } else if (roll < 710) {
            static const char* keys[] = {"menu", "volumeUp", "search", "a"};
            const std::string name = keys[between(0, 3)];
            const std::string phase = chance(0.5) ? "down" : "up";
            add("key " + name + " " + phase, [this, name, phase] { app().runtime().key(name, phase); });
        } else if (roll < 740) {
            add("app resume", [this] { app().host().app().systemEvent(vl::SystemEvent::Resume); });
        } else if (roll < 760) {
            add("app suspend", [this] { app().host().app().systemEvent(vl::SystemEvent::Suspend); });
            if (chance(0.7)) {
                addWait(between(0, 5000));
                add("app resume", [this] { app().host().app().systemEvent(vl::SystemEvent::Resume); });
            }
        } else if (roll < 770) {
            const vl::FeedFault fault =
                kFaults[static_cast<std::size_t>(between(0, static_cast<int>(kFaults.size()) - 1))];
            add(std::string("feed server ") + std::string(vl::feedFaultName(fault)), [this, fault] {
                m_server.setFault(fault);
                ++m_faultChanges;
            });
        } else if (roll < 771) {
            // The process ends and the app starts again on the same documents, maybe on
            // another screen.
            const auto [w, h] = kScreens[static_cast<std::size_t>(between(0, static_cast<int>(kScreens.size()) - 1))];
            add("restart " + std::to_string(w) + "x" + std::to_string(h), [this, w = w, h = h] {
                startApp(w, h);
                ++m_restarts;
            });
        } else {
            // Taps on controls and waits in between, so the monkey gets from scene to scene.
            const vl::Point p = target();
            add("tap " + at(p), [this, p] { app().tap(p.x, p.y); });
            addWait(between(0, 400));
        }
    }

    void remember(const std::string& what) {
        std::ostringstream line;
        line << "#" << m_index << " t=" << static_cast<long>(app().runtime().now()) << " ["
             << app().host().scenes().currentName() << "] " << what;
        m_recent.push_back(line.str());
        if (m_recent.size() > 40) m_recent.pop_front();
    }

    // ---- the checks after every event ----
    std::optional<std::string> check() {
        vl::HeadlessRun& run = app();
        const std::string& scene = run.host().scenes().currentName();
        const bool known = std::find(kSceneNames.begin(), kSceneNames.end(), scene) != kSceneNames.end();
        const bool beforeFirstScene =
            run.host().scenes().scenesOpened() == 0 && scene == vl::SceneManager::kStartupName;
        if (!known && !beforeFirstScene) return "the scene \"" + scene + "\" is none of the app's scenes";
        if (run.host().scenes().scenesOpened() != m_lastScenesOpened) {
            m_lastScenesOpened = run.host().scenes().scenesOpened();
            ++m_visits[scene];
        }

        // data.txt, loaded afresh, gives what the settings in memory would save as.
        vl::RecordingConsole console;
        vl::Settings fresh(m_documents, console);
        if (!fresh.loadSettings())
            return "data.txt does not load: " + (console.lines().empty() ? "" : console.lines()[0]);
        const vl::SettingsTable expected = afterSaveAndLoad(run.host().settings().settingsTable());
        if (fresh.settingsTable() != expected) {
            return "data.txt holds \"" + describe(fresh.settingsTable()) + "\" but the settings in memory are \"" +
                   describe(expected) + "\"";
        }

        const std::size_t live = run.runtime().liveObjects();
        m_maxLive = std::max(m_maxLive, live);
        if (live > kLiveObjectLimit) return std::to_string(live) + " display objects alive";

        const auto& opened = run.device().opened();
        for (; m_urlsSeen < opened.size(); ++m_urlsSeen, ++m_urlsOpened) {
            const std::string& url = opened[m_urlsSeen];
            if (!allowedScheme(url, {"tel", "http", "https", "geo", "maps"}))
                return "the address \"" + url + "\" was handed to the system";
        }
        const auto web = run.device().webOverlay();
        if (web && (!m_lastWeb || m_lastWeb->url != web->url)) {
            ++m_webOverlays;
            if (!allowedScheme(web->url, {"http", "https"})) return "a web overlay shows \"" + web->url + "\"";
        }
        m_lastWeb = web;

        // The activity indicator only bridges a scene change; one that stays up means a
        // hand-over that never finished.
        const double now = run.runtime().now();
        if (!run.device().activityIndicator()) {
            m_indicatorSince.reset();
        } else if (!m_indicatorSince) {
            m_indicatorSince = now;
        } else if (now - *m_indicatorSince > kIndicatorLimitMs) {
            return "the activity indicator has shown for " +
                   std::to_string(static_cast<long>(now - *m_indicatorSince)) + " ms";
        }
        return std::nullopt;
    }

    std::mt19937_64 m_random;
    fs::path m_documents;
    vl::FeedServer& m_server;
    std::unique_ptr<vl::HeadlessRun> m_run;
    std::deque<Action> m_pending;
    std::deque<std::string> m_recent;
    long m_index = 0;
    int m_lastScenesOpened = 0;
    std::map<std::string, long> m_visits;
    std::size_t m_urlsSeen = 0;
    std::optional<vl::WebOverlayState> m_lastWeb;
    std::optional<double> m_indicatorSince;
    std::size_t m_maxLive = 0;
    long m_alertsAnswered = 0, m_restarts = 0, m_faultChanges = 0, m_urlsOpened = 0, m_webOverlays = 0;
    double m_virtualMs = 0;
};

TEST(Monkey, RandomUseOfTheWholeAppKeepsEveryRule) {
    installCrashReport();
    const std::uint64_t seed = static_cast<std::uint64_t>(envNumber("VL_MONKEY_SEED", kDefaultSeed));
    const long events = envNumber("VL_MONKEY_EVENTS", kDefaultEvents);
    g_seed = seed;

    vl::FeedServer server;
    server.start(fs::path(VL_SOURCE_DIR) / "demo");
    vl::test::ScratchDir documents("vl-monkey");

    const auto started = std::chrono::steady_clock::now();
    Monkey monkey(seed, documents.path(), server);
    const std::optional<std::string> failure = monkey.run(events);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (failure) {
        ADD_FAILURE() << "monkey: seed " << seed << ", event index " << monkey.index() << ": " << *failure
                      << "\n  replay: VL_MONKEY_SEED=" << seed << " VL_MONKEY_EVENTS=" << monkey.index() + 1
                      << "\n  the last events:\n"
                      << monkey.recentEvents();
        return;
    }
    std::cout << "monkey: seed " << seed << ", " << events << " events in " << seconds << " s; " << monkey.summary()
              << std::endl;
    // A long run gets everywhere: a monkey that stopped reaching a scene (a layer that traps
    // every touch, a control it can no longer find) would check that scene no more.
    if (events >= 100000) {
        for (const char* scene : kSceneNames)
            EXPECT_GT(monkey.visits().count(scene), 0u) << "the monkey never reached " << scene;
    } else {
        EXPECT_GT(monkey.visits().count("Spine"), 0u);
    }
}

}  // namespace
