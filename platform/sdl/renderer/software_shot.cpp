#include "platform/sdl/renderer/software_shot.h"

#include <SDL_image.h>

#include <system_error>

namespace vl {

SurfacePtr renderSoftwareFrame(const SoftwareFrame& frame, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return SurfacePtr{};
    };
    if (frame.width <= 0 || frame.height <= 0) return fail("the screen has no pixels");
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 32, SDL_PIXELFORMAT_ARGB8888)};
    if (!surface) return fail(std::string("cannot make a surface: ") + SDL_GetError());
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    if (!renderer) return fail(std::string("cannot make a software renderer: ") + SDL_GetError());
    {
        SceneRenderer scene(renderer, frame.metrics, frame.measurer, frame.report, frame.assetDir);
        scene.blendOnto(surface.get());
        scene.drawOneFrameOnly(true);
        scene.draw(frame.stage, frame.device);
        SDL_RenderPresent(renderer);  // flushes the queued drawing into the surface
    }
    SDL_DestroyRenderer(renderer);
    return surface;
}

std::string savePng(SDL_Surface* surface, const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "cannot make folder " + file.parent_path().string() + ": " + ec.message();
    // Written beside the file under another name and then renamed over it, so whoever waits for
    // the file (a script, a test asking a window for its shot) never reads a half-written one.
    const std::filesystem::path part = file.string() + ".part";
    if (IMG_SavePNG(surface, part.string().c_str()) != 0) {
        std::filesystem::remove(part, ec);
        return "cannot write " + file.string() + ": " + IMG_GetError();
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return "cannot write " + file.string() + ": " + ec.message();
    }
    return "";
}

std::string writeSoftwareFrame(const SoftwareFrame& frame, const std::filesystem::path& file) {
    std::string error;
    SurfacePtr surface = renderSoftwareFrame(frame, &error);
    if (!surface) return error;
    return savePng(surface.get(), file);
}

}  // namespace vl
