// The spine chart from cold, once, in a fresh process: the scene opened for the first time
// (its initialisation code and build, the catalogue and every text measured for the first
// time) and its first frame at 960x640, which decodes every image the chart shows from its
// 2x file. Prints the whole time in milliseconds on standard output and the parts on
// standard error; scripts/run-bench runs it in several processes and takes the median.

#include <chrono>
#include <cstdio>
#include <exception>

#include <sys/resource.h>

#include "app/screenshot.h"
#include "bench/chart_run.h"
#include "platform/sdl/renderer/pixel_memory.h"
#include "platform/sdl/renderer/software_shot.h"

int main() {
    vl::usePixelMemory();  // as the app's own start-up does
    try {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        // A run that shows the splash, not yet the chart.
        vl::bench::ChartRun::Options options;
        options.openChart = false;
        vl::bench::ChartRun chart(960, 640, options);
        vl::HeadlessRun& run = chart.run();

        // CPU time in user and kernel mode and page faults of the measured part, from the
        // process's own counters: kernel time is mostly fresh pages being zeroed.
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        const auto t0 = Clock::now();
        run.host().scenes().openScene("Spine");
        const auto t1 = Clock::now();
        std::string error;
        const vl::DeviceLayerState device;
        const vl::SoftwareFrame shot{
            run.runtime().stage(), run.host().metrics(), run.runtime().measurer(), device, 960, 640, nullptr};
        vl::SurfacePtr frame = vl::renderSoftwareFrame(shot, &error);
        const auto t2 = Clock::now();
        getrusage(RUSAGE_SELF, &r1);
        if (run.host().scenes().currentName() != "Spine" || !frame) {
            std::fprintf(stderr, "cold_scene: the chart did not open or draw: %s\n", error.c_str());
            return 1;
        }
        const auto cpu = [](const timeval& a, const timeval& b) {
            return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 + static_cast<double>(b.tv_usec - a.tv_usec) / 1e3;
        };
        std::fprintf(stderr,
                     "cold_scene: build %.2f ms, first frame with image decoding %.2f ms (all threads: user %.1f ms, "
                     "kernel %.1f ms, %ld page faults)\n",
                     ms(t1 - t0), ms(t2 - t1), cpu(r0.ru_utime, r1.ru_utime), cpu(r0.ru_stime, r1.ru_stime),
                     r1.ru_minflt - r0.ru_minflt);
        std::printf("%.3f\n", ms(t2 - t0));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cold_scene: %s\n", e.what());
        return 1;
    }
}
