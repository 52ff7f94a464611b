// The benchmark program's entry: Google Benchmark's own, after the allocator settings the app
// makes at start-up (its main() sets them before anything else), so that every figure,
// the references' included, is measured under the allocator the app really runs with, whatever
// benchmark happens to run first.

#include <benchmark/benchmark.h>

#include "platform/sdl/renderer/pixel_memory.h"

int main(int argc, char** argv) {
    vl::usePixelMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
