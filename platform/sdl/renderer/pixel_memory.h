#pragma once
// Memory for pixels: the blocks of a megabyte and more that images, textures and scaled copies
// are made of.
//
// Such a block is mapped from the system by itself and unmapped when freed, so that what a
// scene change frees leaves the process at once instead of staying in the allocator's pools
// (whose pages count towards the process's size for as long as they are kept). The mapping
// starts on a 2 MiB boundary and asks for transparent huge pages: filling a fresh image then
// costs one page fault every 2 MiB instead of one every 4 KiB, which was most of the time of
// decoding a picture the first time. Only whole 2 MiB stretches inside the block can be huge
// pages, so no block takes more memory than its size rounded up to 4 KiB.
//
// usePixelMemory() makes SDL (its surfaces, and so the software renderer's textures) and the
// C library's allocator follow the same rule. A program calls it once at start-up, before SDL
// is initialised or anything is allocated through SDL: SDL_SetMemoryFunctions is documented as
// unsafe once SDL has allocated. (Called later, it still works for this allocator, whose free
// tells blocks made before the switch from its own, and more calls change nothing.)

#include <cstddef>

namespace vl {

// Blocks at least this large are mapped by themselves.
constexpr std::size_t kPixelBlockBytes = 1u << 20;

// `bytes` of zeroed memory mapped as above (null when the system refuses); give it back
// with freePixelBlock and the same size.
void* allocatePixelBlock(std::size_t bytes);
void freePixelBlock(void* block, std::size_t bytes);

// Routes SDL's large allocations through allocatePixelBlock, and has the C library map its
// own large blocks by themselves too (a fixed threshold instead of one that rises with each
// large block freed, past which freed memory is kept).
void usePixelMemory();

// How many bytes of SDL's allocations live in pixel blocks now (for tests and measurement).
std::size_t sdlPixelBlockBytes();

}  // namespace vl
