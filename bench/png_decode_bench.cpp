// The app's own PNG decoder beside SDL_image (libpng underneath), each reading the same 50
// files of the built artwork at 1x, 2x and 4x into ARGB8888 pixels, as the image cache uses
// them: the reason the app decodes PNGs itself, measured where it can be checked.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/renderer/png_decoder.h"

namespace {

// Both decoders refuse to run on a shorter list, so each reported time covers exactly this many
// files and the scales stay comparable.
constexpr std::size_t kFiles = 50;

// The first 50 PNGs of the artwork at `scale` (1, 2 or 4), by name.
const std::vector<std::filesystem::path>& files(int scale) {
    // Indexed directly by scale, so 4 is the highest valid value; slots 0 and 3 stay empty. A
    // filled slot is returned without another directory scan, which gives both decoders the same
    // files.
    static std::vector<std::filesystem::path> byScale[5];
    auto& list = byScale[scale];
    if (!list.empty()) return list;
    const std::string suffix = scale == 1 ? "" : "-@" + std::to_string(scale);
    for (const auto& entry : std::filesystem::directory_iterator(VL_BENCH_ASSET_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        const std::string stem = entry.path().stem().string();
        // Recognises a one-character scale mark: for the stem "BG-@2", length 5, the two
        // characters at index 2 are "-@". Scale 1 takes the files without such a mark.
        const bool scaled = stem.size() > 3 && stem.compare(stem.size() - 3, 2, "-@") == 0;
        if (scale == 1 ? scaled : !stem.ends_with(suffix)) continue;
        list.push_back(entry.path());
    }
    // Directory iteration has no defined order, so sorting must come before the cut for the choice
    // to be repeatable.
    std::sort(list.begin(), list.end());
    if (list.size() > kFiles) list.resize(kFiles);
    return list;
}

void BM_PngDecodeOwn(benchmark::State& state) {
    const auto& list = files(static_cast<int>(state.range(0)));
    if (list.size() < kFiles) return state.SkipWithError("fewer than 50 PNGs in the artwork");
    // Declared outside the loop so that its capacity is reused from file to file.
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        for (const auto& file : list) {
            vl::PngDecoder png(file);
            if (!png.ok()) return state.SkipWithError(png.error().c_str());
            pixels.resize(static_cast<std::size_t>(png.width()) * png.height());
            // The stride is in bytes, four to each ARGB8888 pixel, while the buffer is sized in
            // pixels.
            if (!png.readRows(pixels.data(), png.width() * 4, png.height()))
                return state.SkipWithError(png.error().c_str());
            benchmark::DoNotOptimize(pixels.data());
        }
    }
}
BENCHMARK(BM_PngDecodeOwn)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PngDecodeSdlImage(benchmark::State& state) {
    const auto& list = files(static_cast<int>(state.range(0)));
    if (list.size() < kFiles) return state.SkipWithError("fewer than 50 PNGs in the artwork");
    // Done before the timed loop, so setting up PNG support is not counted.
    IMG_Init(IMG_INIT_PNG);
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        for (const auto& file : list) {
            SDL_Surface* surface = IMG_Load(file.string().c_str());
            if (!surface) return state.SkipWithError(IMG_GetError());
            pixels.resize(static_cast<std::size_t>(surface->w) * surface->h);
            // IMG_Load picks the surface's format from the file, so this conversion belongs to the
            // measured cost of getting ARGB8888.
            const int converted =
                SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                  SDL_PIXELFORMAT_ARGB8888, pixels.data(), surface->w * 4);
            // Freed before the result is checked, so a failed conversion does not leak the
            // surface.
            SDL_FreeSurface(surface);
            if (converted != 0) return state.SkipWithError(SDL_GetError());
            benchmark::DoNotOptimize(pixels.data());
        }
    }
}
BENCHMARK(BM_PngDecodeSdlImage)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
