#include "platform/sdl/renderer/pixel_memory.h"

#include <SDL.h>
#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vl {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2u << 20;
// SDL's blocks start this far into their mapping: still aligned for anything SDL stores, and
// a pointer that is not this far past a 2 MiB boundary cannot be one of them, which spares
// nearly every small free a look at the table below.
constexpr std::size_t kSdlOffset = 64;

std::size_t mappedLength(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// The allocator SDL had before, and its blocks that live in pixel blocks: pointer -> size asked for.
struct SdlHooks {
    SDL_malloc_func malloc = nullptr;
    SDL_calloc_func calloc = nullptr;
    SDL_realloc_func realloc = nullptr;
    SDL_free_func free = nullptr;
};
SdlHooks g_sdl;
std::mutex g_mutex;
std::unordered_map<void*, std::size_t>* g_blocks = nullptr;  // never freed: SDL may free at exit
std::atomic<std::size_t> g_sdlBytes{0};

bool mayBeSdlBlock(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kHugePage == kSdlOffset; }

void* sdlBlock(std::size_t size) {
    void* base = allocatePixelBlock(size + kSdlOffset);
    if (!base) return nullptr;
    void* p = static_cast<char*>(base) + kSdlOffset;
    {
        std::lock_guard lock(g_mutex);
        g_blocks->emplace(p, size);
    }
    g_sdlBytes += size;
    return p;
}

// The size of `p` when it is one of SDL's pixel blocks (taken off the table when `take`).
bool findSdlBlock(void* p, std::size_t* size, bool take) {
    if (!p || !mayBeSdlBlock(p)) return false;
    std::lock_guard lock(g_mutex);
    auto it = g_blocks->find(p);
    if (it == g_blocks->end()) return false;
    *size = it->second;
    if (take) g_blocks->erase(it);
    return true;
}

void releaseSdlBlock(void* p, std::size_t size) {
    g_sdlBytes -= size;
    freePixelBlock(static_cast<char*>(p) - kSdlOffset, size + kSdlOffset);
}

void* SDLCALL pixelMalloc(std::size_t size) {
    if (size >= kPixelBlockBytes)
        if (void* p = sdlBlock(size)) return p;
    return g_sdl.malloc(size);
}

void* SDLCALL pixelCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count <= SIZE_MAX / size && count * size >= kPixelBlockBytes)
        if (void* p = sdlBlock(count * size)) return p;  // mapped memory is zero already
    return g_sdl.calloc(count, size);
}

void* SDLCALL pixelRealloc(void* p, std::size_t size) {
    std::size_t old = 0;
    if (!findSdlBlock(p, &old, false)) return g_sdl.realloc(p, size);
    void* moved = pixelMalloc(size == 0 ? 1 : size);
    if (!moved) return nullptr;  // the old block stays, as realloc leaves it
    std::memcpy(moved, p, old < size ? old : size);
    findSdlBlock(p, &old, true);
    releaseSdlBlock(p, old);
    return moved;
}

void SDLCALL pixelFree(void* p) {
    std::size_t size = 0;
    if (findSdlBlock(p, &size, true))
        releaseSdlBlock(p, size);
    else
        g_sdl.free(p);
}

}  // namespace

void* allocatePixelBlock(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    const std::size_t length = mappedLength(bytes);
    // Mapped a huge page longer than needed, then cut to start on a 2 MiB boundary.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
    if (length >= kHugePage) madvise(block, length, MADV_HUGEPAGE);  // a hint: refused, 4 KiB pages serve
    return block;
}

void freePixelBlock(void* block, std::size_t bytes) {
    if (block) munmap(block, mappedLength(bytes));
}

void usePixelMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPixelBlockBytes));
        // A fixed mmap threshold also fixes the trim threshold at its 128 KiB default, so that
        // any block under a megabyte freed at the top of the heap (a feed document's copy, a
        // parse's pages, a record list) was given back and faulted in again the next time:
        // reading a 1 MB feed took twice as long. Freed memory at the top is kept up to a few
        // such blocks; it costs at most that much beside the pixel blocks.
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(8 * kPixelBlockBytes));
        g_blocks = new std::unordered_map<void*, std::size_t>;
        SDL_GetMemoryFunctions(&g_sdl.malloc, &g_sdl.calloc, &g_sdl.realloc, &g_sdl.free);
        if (SDL_SetMemoryFunctions(pixelMalloc, pixelCalloc, pixelRealloc, pixelFree) != 0)
            g_sdl = SdlHooks{};  // SDL keeps its own; the C library's threshold still holds
    });
}

std::size_t sdlPixelBlockBytes() { return g_sdlBytes.load(); }

}  // namespace vl
