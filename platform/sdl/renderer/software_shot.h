#pragma once
// Frames drawn without a display: the scene renderer on SDL's software renderer, into a
// surface of the screen's size. What `shot` writes and what the renderer's tests look at.

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/renderer/scene_renderer.h"

namespace vl {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct SoftwareFrame {
    const Group& stage;
    const ContentMetrics& metrics;
    TextMeasurer& measurer;
    DeviceLayerState device;
    int width = 0, height = 0;  // pixels
    SceneRenderer::Reporter report;
    std::filesystem::path assetDir = assetDirectory();
};

// The frame in a 32-bit ARGB surface; null with `error` set when it cannot be made.
SurfacePtr renderSoftwareFrame(const SoftwareFrame& frame, std::string* error = nullptr);

// Writes the frame as a PNG, making the file's folder when it is missing. Returns "" or why not.
std::string writeSoftwareFrame(const SoftwareFrame& frame, const std::filesystem::path& file);

// Writes any surface as a PNG; returns "" or why not. The file appears whole or not at all (it
// is written under a temporary name beside it, then renamed).
std::string savePng(SDL_Surface* surface, const std::filesystem::path& file);

}  // namespace vl
