#include "platform/sdl/renderer/image_cache.h"

#include "platform/sdl/renderer/direct_blend.h"
#include "platform/sdl/renderer/pixel_memory.h"
#include "platform/sdl/renderer/png_decoder.h"
#include "platform/sdl/renderer/texture_sweep.h"

#include <SDL_image.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/core/content_metrics.h"

namespace vl {

std::filesystem::path assetDirectory() {
    if (const char* dir = std::getenv("VL_ASSET_DIR"); dir && *dir) return dir;
    return VL_DEFAULT_ASSET_DIR;
}

namespace {

constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;
// Rows put into a texture at a time: about 256 kB, small beside any image worth decoding.
constexpr std::size_t kBandBytes = 256 * 1024;
// Freed pixels past this are handed back to the system at once (see endFrame).
constexpr std::size_t kTrimBytes = 8u << 20;

// Whether every pixel of `rows` ARGB8888 rows is fully opaque.
bool everyPixelOpaque(const void* pixels, int pitch, int w, int rows) {
    for (int y = 0; y < rows; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

// White where the image is, keeping its opacity: drawn over black this gives the mask's
// coverage as a grey level, drawn in black it darkens by that coverage.
void whiten(Uint32* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pixels[i] |= 0x00FFFFFFu;
}

// The cores this process may run on (its affinity), at least 1.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t texelBytes(SDL_Texture* texture) {
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    return static_cast<std::size_t>(w) * h * 4;
}

}  // namespace

ImageCache::ImageCache(SDL_Renderer* renderer, std::filesystem::path assetDir, double scale, Reporter report,
                       bool backgroundDecoding)
    : m_renderer(renderer),
      m_dir(std::move(assetDir)),
      m_scale(scale),
      m_report(std::move(report)),
      m_background(backgroundDecoding),
      m_sideBySide(usableCores() > 1) {
    // SDL_image sets up its readers on first use; done here, on this thread, before any worker
    // reads with it.
    IMG_Init(IMG_INIT_PNG);
}

ImageCache::Pixels::Pixels(int width, int height) : w(width), h(height) {
    bytes = static_cast<std::size_t>(w) * h * 4;
    data = static_cast<Uint32*>(allocatePixelBlock(bytes));
}

ImageCache::Pixels::~Pixels() { freePixelBlock(data, bytes); }

ImageCache::~ImageCache() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
    for (auto& [file, entry] : m_textures) SDL_DestroyTexture(entry.texture);
    if (!m_textures.empty()) malloc_trim(0);  // see endFrame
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

// Reads a whole file into ARGB8888 pixels; safe on any thread. A PNG is read by PngDecoder
// straight into that format; anything else by SDL_image, converted and copied.
std::unique_ptr<ImageCache::Pixels> ImageCache::load(const std::string& file, std::string* why) const {
    const std::filesystem::path path = m_dir / file;
    auto fail = [&](const std::string& reason) {
        if (why) *why = "cannot read " + path.string() + ": " + reason;
        return std::unique_ptr<Pixels>{};
    };
    {
        PngDecoder png(path);
        if (png.ok()) {
            auto pixels = std::make_unique<Pixels>(png.width(), png.height());
            if (!pixels->data) return fail("out of memory");
            if (!png.readRows(pixels->data, png.width() * 4, png.height())) return fail(png.error());
            return pixels;
        }
    }
    SDL_Surface* surface = IMG_Load(path.string().c_str());
    if (!surface) return fail(IMG_GetError());
    auto pixels = std::make_unique<Pixels>(surface->w, surface->h);
    const bool ok =
        pixels->data && SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                          surface->pitch, kTextureFormat, pixels->data, surface->w * 4) == 0;
    SDL_FreeSurface(surface);
    if (!ok) return fail(SDL_GetError());
    return pixels;
}

// Records a finished texture (or the failure to make one).
SDL_Texture* ImageCache::finishTexture(const std::string& key, const std::string& file, SDL_Texture* texture, bool ok,
                                       bool opaque) {
    if (!ok) {
        const std::string why = SDL_GetError();
        if (texture) SDL_DestroyTexture(texture);
        if (m_missing.insert(file).second && m_report) m_report("image " + file + " not drawn: " + why);
        return nullptr;
    }
    ++m_decodes;
    // An image without a single translucent pixel is copied rather than blended: blending
    // costs SDL's software renderer several times a copy, and a background fills the screen.
    // The renderer blends it after all when it draws the image at less than full opacity.
    SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    m_textures.emplace(key, Entry{texture, true});
    m_textureBytes += texelBytes(texture);
    m_peakTextureBytes = std::max(m_peakTextureBytes, m_textureBytes);
    return texture;
}

// The texture of pixels a worker decoded, which are freed. Null `decoded` is a file that
// could not be read: reported once, drawn as nothing from then on.
SDL_Texture* ImageCache::makeTexture(const std::string& key, const std::string& file, std::unique_ptr<Pixels> decoded,
                                     bool asMask, const std::string& loadError) {
    if (!decoded) {
        if (m_missing.insert(file).second && m_report) m_report("image " + file + " not drawn: " + loadError);
        return nullptr;
    }
    const int w = decoded->w, h = decoded->h;
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, kTextureFormat, readableTextureAccess(m_renderer), w, h);
    bool ok = texture != nullptr;
    bool opaque = false;
    if (ok) {
        if (asMask)
            whiten(decoded->data, static_cast<std::size_t>(w) * h);
        else
            opaque = everyPixelOpaque(decoded->data, w * 4, w, h);
        ok = SDL_UpdateTexture(texture, nullptr, decoded->data, w * 4) == 0;
    }
    decoded.reset();
    return finishTexture(key, file, texture, ok, opaque);
}

// Decodes a file on this thread. A PNG goes a band of rows at a time straight into the
// texture: into its own pixels where the renderer lends them (a streaming texture of the
// software renderer is its pixels), else through a band that is copied in; anything else is
// read whole first.
SDL_Texture* ImageCache::decodeInto(const std::string& key, const std::string& file, bool asMask) {
    PngDecoder png(m_dir / file, PngDecoder::kWholeInflateBytes, &m_rowMemory);
    if (!png.ok()) {
        std::string error;
        return makeTexture(key, file, load(file, &error), asMask, error);
    }
    const int w = png.width(), h = png.height();
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, kTextureFormat, readableTextureAccess(m_renderer), w, h);
    bool ok = texture != nullptr;
    bool opaque = !asMask;
    const int rows = std::clamp(static_cast<int>(kBandBytes / (static_cast<std::size_t>(w) * 4)), 1, h);
    void* locked = nullptr;
    int lockedPitch = 0;
    const bool direct =
        ok && isReadableTexture(texture) && SDL_LockTexture(texture, nullptr, &locked, &lockedPitch) == 0;
    std::vector<Uint32> band(ok && !direct ? static_cast<std::size_t>(w) * rows : 0);
    for (int y = 0; y < h && ok; y += rows) {
        const int n = std::min(rows, h - y);
        Uint8* at = direct ? static_cast<Uint8*>(locked) + std::ptrdiff_t(y) * lockedPitch
                           : reinterpret_cast<Uint8*>(band.data());
        const int pitch = direct ? lockedPitch : w * 4;
        if (!png.readRows(at, pitch, n)) {
            SDL_SetError("cannot read %s: %s", (m_dir / file).string().c_str(), png.error().c_str());
            ok = false;
            break;
        }
        for (int r = 0; r < n && asMask; ++r)
            whiten(reinterpret_cast<Uint32*>(at + std::ptrdiff_t(r) * pitch), static_cast<std::size_t>(w));
        if (opaque) opaque = everyPixelOpaque(at, pitch, w, n);
        if (!direct) {
            const SDL_Rect rect{0, y, w, n};
            ok = SDL_UpdateTexture(texture, &rect, band.data(), pitch) == 0;
        }
    }
    if (direct) SDL_UnlockTexture(texture);
    return finishTexture(key, file, texture, ok, opaque);
}

bool ImageCache::takeJob(const std::string& key, std::unique_ptr<Pixels>* decoded, std::string* error) {
    std::unique_lock lock(m_mutex);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.key == key; });
    if (it == m_jobs.end()) return false;
    if (it->started) m_doneSignal.wait(lock, [&] { return it->done; });
    const bool read = it->started;
    *decoded = std::move(it->decoded);
    *error = it->error;
    if (read) m_heldBytes -= it->bytes;
    m_jobs.erase(it);
    lock.unlock();
    m_wake.notify_all();  // pixels given up: the workers may read on
    return read;
}

SDL_Texture* ImageCache::retainEntry(const std::string& key, const std::string& file, bool asMask) {
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        it->second.retained = true;
        return it->second.texture;
    }
    if (m_missing.count(file)) return nullptr;
    std::unique_ptr<Pixels> decoded;
    std::string error;
    if (takeJob(key, &decoded, &error)) return makeTexture(key, file, std::move(decoded), asMask, error);
    return decodeInto(key, file, asMask);
}

void ImageCache::keepEntry(const std::string& key, const std::string& file, bool asMask, bool soon) {
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        it->second.retained = true;
        return;
    }
    if (soon && !m_sideBySide) soon = false;
    if ((!soon && !m_background) || m_missing.count(file)) return;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.key == key; });
        if (it != m_jobs.end()) {
            it->named = true;
            it->dropped = false;
            return;
        }
        Job job;
        job.key = key;
        job.file = file;
        job.asMask = asMask;
        job.soon = soon;
        int w = 0, h = 0;
        if (PngDecoder::peekSize(m_dir / file, &w, &h)) job.bytes = static_cast<std::size_t>(w) * h * 4;
        // The images about to be drawn go before the background ones, in drawing order.
        auto at =
            soon ? std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job& j) { return !j.soon; }) : m_jobs.end();
        m_jobs.insert(at, std::move(job));
    }
    if (m_workers.empty()) {
        // A few workers: enough to decode the images of a frame side by side, leaving a core
        // to the frame itself. With a single core to run on, side by side is one after the
        // other with extra copies: the frame decodes what it draws itself, straight into the
        // textures, and one worker reads for the background only.
        const unsigned count = std::clamp(usableCores() - 1, 1u, 3u);
        for (unsigned i = 0; i < count; ++i)
            m_workers.emplace_back([this] {
                work();
                // SDL keeps per-thread data (the text of its last error, set by a failed
                // IMG_Load) that only its own threads free on exit; these are std::threads.
                SDL_TLSCleanup();
            });
    }
    m_wake.notify_one();
}

ImageCache::Job* ImageCache::nextJob() {
    for (Job& j : m_jobs)
        if (!j.started && (m_heldBytes + j.bytes <= kWorkerBytes || (m_heldBytes == 0 && !j.soon))) return &j;
    return nullptr;
}

void ImageCache::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        Job* job = nullptr;
        m_wake.wait(lock, [&] { return m_stop || (job = nextJob()) != nullptr; });
        if (m_stop) return;
        job->started = true;
        m_heldBytes += job->bytes;
        const std::string file = job->file;
        lock.unlock();
        std::string error;
        std::unique_ptr<Pixels> decoded = load(file, &error);
        lock.lock();
        job->decoded = std::move(decoded);
        job->error = std::move(error);
        job->done = true;
        m_doneSignal.notify_all();
    }
}

std::size_t ImageCache::upload() {
    std::size_t made = 0;
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job& j) { return j.done; });
            if (it == m_jobs.end()) break;
            m_heldBytes -= it->bytes;
            job = std::move(*it);
            m_jobs.erase(it);
        }
        m_wake.notify_all();
        if (job.dropped) continue;
        // Made unretained: the next frame keeps it if it still names the image.
        if (makeTexture(job.key, job.file, std::move(job.decoded), job.asMask, job.error)) {
            m_textures[job.key].retained = false;
            ++made;
        }
    }
    return made;
}

bool ImageCache::backgroundPending() const {
    std::lock_guard lock(m_mutex);
    return !m_jobs.empty();
}

SDL_Texture* ImageCache::retain(const std::string& asset) {
    const std::string file = fileFor(asset);
    return retainEntry(file, file, false);
}

SDL_Texture* ImageCache::retainMask(const std::string& asset) {
    const std::string file = fileFor(asset);
    return retainEntry("mask:" + file, file, true);
}

void ImageCache::keep(const std::string& asset, bool drawSoon) {
    const std::string file = fileFor(asset);
    if (m_oneFrame && drawSoon) ++m_drawsToCome[file];
    keepEntry(file, file, false, drawSoon);
}

bool ImageCache::drawn(const std::string& asset) {
    if (!m_oneFrame) return false;
    auto it = m_drawsToCome.find(fileFor(asset));
    if (it == m_drawsToCome.end() || --it->second > 0) return false;
    m_drawsToCome.erase(it);
    return true;
}

void ImageCache::release(const std::string& asset) {
    auto it = m_textures.find(fileFor(asset));
    if (it == m_textures.end()) return;
    m_textureBytes -= texelBytes(it->second.texture);
    SDL_DestroyTexture(it->second.texture);
    m_textures.erase(it);
}

void ImageCache::keepMask(const std::string& asset, bool drawSoon) {
    const std::string file = fileFor(asset);
    keepEntry("mask:" + file, file, true, drawSoon);
}

void ImageCache::endFrame() {
    m_drawsToCome.clear();
    m_rowMemory.reset();
    std::size_t freed = 0;
    for (const auto& [key, entry] : m_textures)
        if (!entry.retained) freed += texelBytes(entry.texture);
    releaseUnretainedTextures(m_textures);
    m_textureBytes -= freed;
    std::vector<std::unique_ptr<Pixels>> unused;
    {
        // Reads nothing named this frame are dropped; one being read is thrown away when done.
        std::lock_guard lock(m_mutex);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if (!it->named && (!it->started || it->done)) {
                if (it->decoded) unused.push_back(std::move(it->decoded));
                if (it->started) m_heldBytes -= it->bytes;
                it = m_jobs.erase(it);
                continue;
            }
            if (!it->named) it->dropped = true;
            it->named = false;
            it->soon = false;
            ++it;
        }
    }
    unused.clear();  // freed outside the lock
    m_wake.notify_all();
    // The allocator keeps large freed blocks for reuse; images come and go in large blocks of
    // their own, so what a scene change frees is given back rather than kept at the peak.
    if (freed >= kTrimBytes) malloc_trim(0);
}

}  // namespace vl
