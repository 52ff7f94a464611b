// What a patient waits for in the clinic finder: from the tap on a state to its clinic list
// drawn, against the download of the same feed alone. The feed (20 clinics, as a state's real
// feed holds at most) comes from the demo feed server on 127.0.0.1 in this process, so the
// network is loopback and the figure is the app's own share: the tap, the scene change, the
// download, the feed read, the rows built and the first frame of the list drawn by the software
// renderer at 960x640 (a fresh renderer, so the list's images are decoded as on a first visit). Each figure is measured RUNS times (default 21, first argument) in
// alternation; prints the two medians in milliseconds on standard output ("tap download") and
// the spread on standard error. The app's own scheduled waits run on the headless virtual clock
// and cost no time here (Illinois opens at once; its list has no timed step before the rows).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/headless_run.h"
#include "bench/feed_document.h"
#include "clinics/state_picker_scene.h"
#include "platform/headless/state_dump.h"
#include "platform/sdl/renderer/pixel_memory.h"
#include "platform/sdl/renderer/software_shot.h"
#include "platform/services/http_client.h"
#include "tools/feedserver/feed_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::filesystem::path makeDirectory(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder under " + pattern);
    return pattern;
}

const vl::DisplayObject* findImage(const vl::Group& root, const std::string& asset) {
    for (const vl::DisplayObject* o : vl::objectsInDrawingOrder(root)) {
        if (o->kind() == vl::ObjectKind::Image && static_cast<const vl::ImageObject*>(o)->asset() == asset) return o;
    }
    return nullptr;
}

// Whether the stage shows `rows` clinic names (every generated clinic is "Meridell Wellness -
// <town> & Partners" once decoded).
bool showsList(const vl::Group& root, std::size_t rows) {
    std::size_t names = 0;
    for (const vl::DisplayObject* o : vl::objectsInDrawingOrder(root)) {
        if (o->kind() == vl::ObjectKind::Text &&
            static_cast<const vl::TextObject*>(o)->text().starts_with("Meridell Wellness - "))
            ++names;
    }
    return names >= rows;
}

struct Spread {
    std::vector<double> v;
    double median() {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

constexpr int kWidth = 960, kHeight = 640;
constexpr std::size_t kClinics = 20;

// One tap on Illinois in a fresh run that shows the state picker; the time until the list's
// first frame has been drawn.
struct TapTimes {
    double listed = 0;  // tap to the rows on the stage
    double drawn = 0;   // tap to the list's first frame drawn
};

TapTimes tapToList(const std::string& server, const std::filesystem::path& documents) {
    vl::AppOptions o;
    o.headless = true;
    o.documents = documents;
    o.screenWidth = kWidth;
    o.screenHeight = kHeight;
    o.feedServer = server;
    o.website = "http://127.0.0.1:1";
    vl::HeadlessRun run(o);
    run.launch();
    run.runtime().advanceTo(2500);
    run.host().scenes().openScene(vl::kStatePickerSceneName);
    run.runtime().advance(1000);
    const vl::DisplayObject* button = findImage(run.runtime().stage(), "Find_IL.png");
    if (!button) throw std::runtime_error("the state picker shows no Illinois button");
    const vl::Box b = button->contentBounds();
    const vl::DeviceLayerState device;
    std::string error;

    const auto t0 = Clock::now();
    run.tap(b.x + b.w / 2, b.y + b.h / 2);
    // Frame by frame as a backend would run them, until the list is there; then its frame.
    for (int frame = 0; !showsList(run.runtime().stage(), kClinics); ++frame) {
        if (frame > 600) throw std::runtime_error("no list of " + std::to_string(kClinics) + " rows after 10 s");
        run.settle();
        run.runtime().advance(1000.0 / 60);
    }
    const auto listed = Clock::now();
    const vl::SoftwareFrame shot{
        run.runtime().stage(), run.host().metrics(), run.runtime().measurer(), device, kWidth, kHeight, nullptr};
    const vl::SurfacePtr drawn = vl::renderSoftwareFrame(shot, &error);
    const auto t1 = Clock::now();
    if (!drawn) throw std::runtime_error("the list was not drawn: " + error);
    return {ms(listed - t0), ms(t1 - t0)};
}

// The same feed fetched alone into a file, as the list fetches it.
double downloadAlone(vl::HttpClient& http, const std::string& url, const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string());
    const auto t0 = Clock::now();
    const vl::HttpResult r = vl::fetchNow(http, url, fd);
    const auto t1 = Clock::now();
    ::close(fd);
    if (!r.ok()) throw std::runtime_error("download failed: " + r.error);
    return ms(t1 - t0);
}

}  // namespace

int main(int argc, char** argv) {
    vl::usePixelMemory();  // as the app's own start-up does
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    try {
        const std::filesystem::path site = makeDirectory("vl-bench-site");
        const std::filesystem::path work = makeDirectory("vl-bench-run");
        std::filesystem::create_directories(site / "RSS_App");
        const std::string feed = vl::bench::makeClinicFeed(kClinics);
        std::ofstream(site / "RSS_App" / "FindChiroList_IL.xml", std::ios::binary) << feed;

        vl::FeedServer server;
        server.start(site);
        const std::unique_ptr<vl::HttpClient> http = vl::makeHttpClient();
        const std::string url = server.baseUrl() + "/RSS_App/FindChiroList_IL.xml";

        Spread tap, listed, download;
        tapToList(server.baseUrl(), work / "warm");  // first use of fonts, images, libcurl: not counted
        downloadAlone(*http, url, work / "feed");
        for (int i = 0; i < runs; ++i) {
            const std::filesystem::path documents = work / std::to_string(i);
            std::filesystem::create_directories(documents);
            std::ofstream(documents / "data.txt") << "FirstPlay=1~AppResumes=SplashScreen~DirectionStep=Step0~";
            const TapTimes t = tapToList(server.baseUrl(), documents);
            tap.v.push_back(t.drawn);
            listed.v.push_back(t.listed);
            download.v.push_back(downloadAlone(*http, url, work / "feed"));
        }
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(site, ec);
        std::filesystem::remove_all(work, ec);

        const double tapMedian = tap.median(), listedMedian = listed.median(), downloadMedian = download.median();
        std::fprintf(stderr,
                     "state_to_list: %zu clinics, %zu bytes, %d runs: tap to list drawn %.2f ms (%.2f-%.2f), of which "
                     "tap to rows built %.2f ms (%.2f-%.2f); download alone %.2f ms (%.2f-%.2f)\n",
                     kClinics, feed.size(), runs, tapMedian, tap.v.front(), tap.v.back(), listedMedian,
                     listed.v.front(), listed.v.back(), downloadMedian, download.v.front(), download.v.back());
        std::printf("%.3f %.3f\n", tapMedian, downloadMedian);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "state_to_list: %s\n", e.what());
        return 1;
    }
}
