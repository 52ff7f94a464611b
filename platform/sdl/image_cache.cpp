#include "platform/sdl/image_cache.h"

#include "platform/sdl/texture_sweep.h"

#include <SDL_image.h>

#include <cstdlib>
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

}  // namespace

SDL_Surface* ImageCache::decode(const std::string& file) {
    if (m_missing.count(file)) return nullptr;
    const std::filesystem::path path = m_dir / file;
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    SDL_Surface* surface = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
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
