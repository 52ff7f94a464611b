#include "platform/sdl/image_cache.h"

#include "platform/sdl/texture_sweep.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>
#include <system_error>

#include "platform/core/content_metrics.h"

namespace vl {

std::filesystem::path assetDirectory() {
    if (const char* dir = std::getenv("VL_ASSET_DIR"); dir && *dir) return dir;
    return VL_DEFAULT_ASSET_DIR;
}

ImageCache::ImageCache(SDL_Renderer* renderer, std::filesystem::path assetDir, double scale, Reporter report)
    : m_renderer(renderer), m_dir(std::move(assetDir)), m_scale(scale), m_report(std::move(report)) {}

ImageCache::~ImageCache() {
    for (auto& [file, entry] : m_textures) SDL_DestroyTexture(entry.texture);
}

std::string ImageCache::fileFor(const std::string& asset) {
    if (auto it = m_files.find(asset); it != m_files.end()) return it->second;
    const std::string file = chooseImageVariant(asset, m_scale, [this](const std::string& name) {
        std::error_code ec;
        return std::filesystem::is_regular_file(m_dir / name, ec);
    });
    m_files.emplace(asset, file);
    return file;
}

namespace {

// Whether every pixel of an ARGB8888 surface is fully opaque.
bool everyPixelOpaque(SDL_Surface* surface) {
    if (SDL_LockSurface(surface) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(surface);
    return opaque;
}

// Reads and converts one file; touches nothing shared, so several run at once.
SDL_Surface* readArgb(const std::filesystem::path& path) {
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    SDL_Surface* surface = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    return surface;
}

}  // namespace

void ImageCache::preload(const std::vector<std::string>& assets) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (const std::string& asset : assets) {
        const std::string file = fileFor(asset);
        if (m_textures.count(file) || m_missing.count(file) || !seen.insert(file).second) continue;
        files.push_back(file);
    }
    if (files.size() < 2) return;  // retain() decodes a single one as well as this would

    // The files are read on a few threads at once (reading and inflating a PNG is the slow
    // part, and each file is independent); the textures are made here, on the renderer's
    // thread, in the order asked for.
    IMG_Init(IMG_INIT_PNG);  // once, before any thread loads a file
    std::vector<SDL_Surface*> surfaces(files.size(), nullptr);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < files.size();) surfaces[i] = readArgb(m_dir / files[i]);
    };
    const std::size_t threads =
        std::min<std::size_t>({files.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    IMG_Quit();

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!surfaces[i]) continue;  // retain() reports it when it asks for it
        ++m_decodes;
        makeTexture(files[i], files[i], false, surfaces[i]);
    }
}

SDL_Surface* ImageCache::decode(const std::string& file) {
    if (m_missing.count(file)) return nullptr;
    const std::filesystem::path path = m_dir / file;
    SDL_Surface* surface = readArgb(path);
    if (!surface) {
        m_missing.insert(file);
        if (m_report) m_report("image " + file + " not drawn: cannot read " + path.string());
        return nullptr;
    }
    ++m_decodes;
    return surface;
}

SDL_Texture* ImageCache::retainEntry(const std::string& key, const std::string& file, bool asMask) {
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        it->second.retained = true;
        return it->second.texture;
    }
    SDL_Surface* surface = decode(file);
    if (!surface) return nullptr;
    return makeTexture(key, file, asMask, surface);
}

SDL_Texture* ImageCache::makeTexture(const std::string& key, const std::string& file, bool asMask,
                                     SDL_Surface* surface) {
    if (asMask) {
        // White where the image is, keeping its opacity: drawn over black this gives the
        // mask's coverage as a grey level, drawn in black it darkens by that coverage.
        SDL_LockSurface(surface);
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) row[x] |= 0x00FFFFFFu;
        }
        SDL_UnlockSurface(surface);
    }
    const bool surfaceOpacity = !asMask && everyPixelOpaque(surface);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(m_renderer, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        m_missing.insert(file);
        if (m_report) m_report("image " + file + " not drawn: " + SDL_GetError());
        return nullptr;
    }
    // An image without a single translucent pixel is copied rather than blended: blending
    // costs SDL's software renderer several times a copy, and a background fills the screen.
    // The renderer blends it after all when it draws the image at less than full opacity.
    SDL_SetTextureBlendMode(texture, surfaceOpacity ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    m_textures.emplace(key, Entry{texture, true});
    return texture;
}

SDL_Texture* ImageCache::retain(const std::string& asset) {
    const std::string file = fileFor(asset);
    return retainEntry(file, file, false);
}

SDL_Texture* ImageCache::retainMask(const std::string& asset) {
    const std::string file = fileFor(asset);
    return retainEntry("mask:" + file, file, true);
}

void ImageCache::endFrame() {
    releaseUnretainedTextures(m_textures);
}

}  // namespace vl
