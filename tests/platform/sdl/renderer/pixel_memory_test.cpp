// Pixel memory: large blocks are zeroed, placed for huge pages and given back to the system
// when freed; SDL's allocations keep working across the switch of allocator, whichever of the
// two made a block, and its large ones (surfaces) live in pixel blocks.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/sdl/renderer/pixel_memory.h"

namespace vl {
namespace {

// The process's resident memory in bytes.
std::size_t residentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return static_cast<std::size_t>(resident) * 4096;
}

TEST(PixelMemory, BlocksAreZeroedAlignedAndGoBackWhenFreed) {
    const std::size_t sizes[] = {1, 4097, kPixelBlockBytes, (5u << 20) + 3};
    for (std::size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<std::uint8_t*>(allocatePixelBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2u << 20), 0u);
        bool zero = true;
        for (std::size_t i = 0; i < bytes; ++i) zero = zero && block[i] == 0;
        EXPECT_TRUE(zero);
        std::memset(block, 0xA5, bytes);  // every byte writable
        freePixelBlock(block, bytes);
    }
    EXPECT_EQ(allocatePixelBlock(0), nullptr);

    // 64 MiB written and freed: the process's size comes back down.
    constexpr std::size_t kBig = 64u << 20;
    const std::size_t before = residentBytes();
    void* big = allocatePixelBlock(kBig);
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, kBig);
    EXPECT_GE(residentBytes(), before + kBig / 2);
    freePixelBlock(big, kBig);
    EXPECT_LT(residentBytes(), before + (8u << 20));
}

TEST(PixelMemory, SdlAllocationsWorkAcrossTheSwitchAndLargeOnesArePixelBlocks) {
    // Made by SDL's allocator before the switch (unless an earlier test switched already):
    // freed and grown after it all the same.
    char* small = static_cast<char*>(SDL_malloc(100));
    char* large = static_cast<char*>(SDL_malloc(3u << 20));
    ASSERT_TRUE(small && large);
    std::strcpy(small, "before");
    std::memset(large, 7, 3u << 20);
    usePixelMemory();
    usePixelMemory();  // once is enough; again changes nothing
    char* grown = static_cast<char*>(SDL_realloc(small, 2u << 20));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "before");
    SDL_free(grown);
    SDL_free(large);

    // A surface's pixels are a pixel block while it lives, and leave with it.
    const std::size_t base = sdlPixelBlockBytes();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1024, 1024, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(sdlPixelBlockBytes(), base + 4u * 1024 * 1024);
    SDL_FreeSurface(s);
    EXPECT_EQ(sdlPixelBlockBytes(), base);

    // Large blocks: calloc zeroes, realloc keeps the contents growing, shrinking and going
    // back to the ordinary allocator; a small block stays there.
    auto* zeroed = static_cast<std::uint8_t*>(SDL_calloc(1u << 10, 2u << 10));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(sdlPixelBlockBytes(), base + (2u << 20));
    bool zero = true;
    for (std::size_t i = 0; i < (2u << 20); ++i) zero = zero && zeroed[i] == 0;
    EXPECT_TRUE(zero);
    for (std::size_t i = 0; i < (2u << 20); ++i) zeroed[i] = static_cast<std::uint8_t>(i * 13);
    auto* bigger = static_cast<std::uint8_t*>(SDL_realloc(zeroed, 6u << 20));
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(sdlPixelBlockBytes(), base + (6u << 20));
    bool kept = true;
    for (std::size_t i = 0; i < (2u << 20); ++i) kept = kept && bigger[i] == static_cast<std::uint8_t>(i * 13);
    EXPECT_TRUE(kept);
    auto* smaller = static_cast<std::uint8_t*>(SDL_realloc(bigger, 1000));
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(sdlPixelBlockBytes(), base);
    kept = true;
    for (std::size_t i = 0; i < 1000; ++i) kept = kept && smaller[i] == static_cast<std::uint8_t>(i * 13);
    EXPECT_TRUE(kept);
    SDL_free(smaller);
    SDL_free(nullptr);
    EXPECT_EQ(sdlPixelBlockBytes(), base);
}

}  // namespace
}  // namespace vl
