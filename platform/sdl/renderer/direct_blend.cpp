#include "platform/sdl/renderer/direct_blend.h"

#include <cstddef>
#include <cstring>

namespace vl {

namespace {

// Two channels a word, in bits 0-7 and 16-23: each product of two channels fits its 16 bits.
constexpr Uint32 kPair = 0x00FF00FFu;

// x / 255 cut to a whole number, for each of the two 16-bit halves (each at most 255 * 255).
inline Uint32 pairDiv255(Uint32 x) { return ((x + ((x >> 8) & kPair) + 0x00010001u) >> 8) & kPair; }

inline Uint32 div255(Uint32 x) { return (x + (x >> 8) + 1) >> 8; }

// A source pixel whose channels are already modulated, of opacity `a` (its own alpha
// channel is not used), over `d`. The alpha channel is carried in the upper pair as 255, so
// that one formula gives both a + da * (255 - a) / 255 and the colours.
inline Uint32 over(Uint32 s, Uint32 a, Uint32 d) {
    const Uint32 ia = 255 - a;
    const Uint32 rb = pairDiv255((s & kPair) * a) + pairDiv255((d & kPair) * ia);
    const Uint32 ag = pairDiv255((((s >> 8) & 0xFFu) | 0x00FF0000u) * a) + pairDiv255(((d >> 8) & kPair) * ia);
    return rb | (ag << 8);
}

// SDL leaves a fully opaque source channel as it is (no premultiplication by 255).
inline Uint32 overOrCopy(Uint32 s, Uint32 a, Uint32 d) { return a == 255 ? (s | 0xFF000000u) : over(s, a, d); }

// An image's own alpha without modulation goes through SDL's quicker blitter, which divides
// each share by 256 on its own: s * a / 256 + d * (255 - a) / 256, and for the alpha channel
// 255 * a / 256 + da * (255 - a) / 256; it copies an opaque pixel and leaves the destination
// under a clear one.
inline Uint32 overByPixelAlpha(Uint32 s, Uint32 d) {
    const Uint32 a = s >> 24, ia = 255 - a;
    const Uint32 rb = (((s & kPair) * a >> 8) & kPair) + (((d & kPair) * ia >> 8) & kPair);
    const Uint32 sag = ((s >> 8) & 0xFFu) | 0x00FF0000u;  // the alpha channel's share taken as 255
    const Uint32 ag = ((sag * a >> 8) & kPair) + ((((d >> 8) & kPair) * ia >> 8) & kPair);
    const Uint32 blended = rb | (ag << 8);
    return a == 255 ? s : a == 0 ? d : blended;
}

// The blending loops are built three times where the compiler can: for AVX-512 (x86-64-v4,
// sixteen pixels a step: the frame with the chart's panel out at 2048x1536 took 7.2-7.4 ms
// against 7.8-8.6 ms with AVX2 alone, alternate runs), for AVX2 (eight pixels a step, with
// native 32-bit multiplies) and for the baseline, chosen when the program loads.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define VL_BLEND_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VL_BLEND_CLONES
#endif

}  // namespace

VL_BLEND_CLONES
void blendFill(const PixelRect& dst, SDL_Color color) {
    const Uint32 c = (Uint32(color.a) << 24) | (Uint32(color.r) << 16) | (Uint32(color.g) << 8) | color.b;
    const int w = dst.w;
    if (color.a == 0) return;
    if (color.a == 255) {
        for (int y = 0; y < dst.h; ++y) {
            Uint32* __restrict d = dst.row(y);
            for (int x = 0; x < w; ++x) d[x] = c;
        }
        return;
    }
    const Uint32 a = color.a, ia = 255 - a;
    // The source's share is the same for every pixel.
    const Uint32 rbSource = pairDiv255((c & kPair) * a);
    const Uint32 agSource = pairDiv255((((c >> 8) & 0xFFu) | 0x00FF0000u) * a);
    for (int y = 0; y < dst.h; ++y) {
        Uint32* __restrict d = dst.row(y);
        for (int x = 0; x < w; ++x) {
            const Uint32 p = d[x];
            const Uint32 rb = rbSource + pairDiv255((p & kPair) * ia);
            const Uint32 ag = agSource + pairDiv255(((p >> 8) & kPair) * ia);
            d[x] = rb | (ag << 8);
        }
    }
}

namespace {

// Pixels a run: one vector of AVX-512, two of AVX2.
constexpr int kRun = 16;
typedef Uint32 Run __attribute__((vector_size(kRun * sizeof(Uint32))));
typedef Uint32 Half8 __attribute__((vector_size(8 * sizeof(Uint32))));
typedef Uint32 Half4 __attribute__((vector_size(4 * sizeof(Uint32))));
typedef Uint32 Half2 __attribute__((vector_size(2 * sizeof(Uint32))));

// One row of blendImage, `blended(s, d)` giving each pixel from the source's and the
// destination's, taken a run of pixels at a time: a run whose source pixels are all clear
// (alpha 0, which every blend leaves the destination alone under) is skipped, nothing read or
// written, and with `CopyOpaque` a run whose source pixels are all opaque is copied (the blend
// gives the source pixel there) without the destination being read. Most of what the app draws
// is one or the other: a panel opaque but for its rounded corners and shadow, a spine or a
// line of text clear around it.
template <bool Reversed, bool CopyOpaque, class Blended>
[[gnu::always_inline]] inline void blendRow(Uint32* __restrict d, const Uint32* __restrict s, int w, Blended blended) {
    auto at = [s](int x) { return Reversed ? s[-x] : s[x]; };
    int x = 0;
    for (; x + kRun <= w; x += kRun) {
        // The run's pixels ANDed and ORed together, as whole vectors halved down to one lane
        // (a loop over the lanes is not made vector code); a reversed run is the same pixels.
        Run run;
        std::memcpy(&run, Reversed ? s - x - (kRun - 1) : s + x, sizeof run);
        const Half8 lo8 = __builtin_shufflevector(run, run, 0, 1, 2, 3, 4, 5, 6, 7);
        const Half8 hi8 = __builtin_shufflevector(run, run, 8, 9, 10, 11, 12, 13, 14, 15);
        const Half8 all8 = lo8 & hi8, any8 = lo8 | hi8;
        const Half4 all4 =
            __builtin_shufflevector(all8, all8, 0, 1, 2, 3) & __builtin_shufflevector(all8, all8, 4, 5, 6, 7);
        const Half4 any4 =
            __builtin_shufflevector(any8, any8, 0, 1, 2, 3) | __builtin_shufflevector(any8, any8, 4, 5, 6, 7);
        const Half2 all2 = __builtin_shufflevector(all4, all4, 0, 1) & __builtin_shufflevector(all4, all4, 2, 3);
        const Half2 any2 = __builtin_shufflevector(any4, any4, 0, 1) | __builtin_shufflevector(any4, any4, 2, 3);
        const Uint32 all = all2[0] & all2[1], any = any2[0] | any2[1];
        if ((any >> 24) == 0) continue;
        if (CopyOpaque && (all >> 24) == 255) {
            for (int k = 0; k < kRun; ++k) d[x + k] = at(x + k);
            continue;
        }
        for (int k = 0; k < kRun; ++k) d[x + k] = blended(at(x + k), d[x + k]);
    }
    for (; x < w; ++x) d[x] = blended(at(x), d[x]);
}

// The rows of blendImage. A source row is read from `s` forwards, or with `Reversed` from
// `s` backwards (s[0], s[-1], ...): the same loops either way, so that the compiler makes
// vector code of both (a reversed one loads a vector and turns its lanes about).
template <bool Reversed>
[[gnu::always_inline]] inline void blendRows(const PixelRect& dst, const Uint8* src, int srcPitch, SDL_Color mod,
                                             bool blend, BlendArithmetic arithmetic) {
    const int w = dst.w;
    const bool white = mod.r == 255 && mod.g == 255 && mod.b == 255;
    auto at = [](const Uint32* __restrict s, int x) { return Reversed ? s[-x] : s[x]; };
    auto srcRow = [&](int y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(src + std::ptrdiff_t(y) * srcPitch);
        return Reversed ? row + (w - 1) : row;
    };
    if (!blend && white) {
        for (int y = 0; y < dst.h; ++y) {
            if constexpr (Reversed) {
                Uint32* __restrict d = dst.row(y);
                const Uint32* __restrict s = srcRow(y);
                for (int x = 0; x < w; ++x) d[x] = at(s, x);
            } else {
                std::memcpy(dst.row(y), srcRow(y), sizeof(Uint32) * w);
            }
        }
        return;
    }
    const Uint32 mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    auto modulate = [=](Uint32 s) {
        return (s & 0xFF000000u) | (div255(((s >> 16) & 0xFFu) * mr) << 16) | (div255(((s >> 8) & 0xFFu) * mg) << 8) |
               div255((s & 0xFFu) * mb);
    };
    for (int y = 0; y < dst.h; ++y) {
        Uint32* __restrict d = dst.row(y);
        const Uint32* __restrict s = srcRow(y);
        if (!blend) {
            for (int x = 0; x < w; ++x) d[x] = modulate(at(s, x));
        } else if (white && ma == 255 && arithmetic == BlendArithmetic::blitter) {
            blendRow<Reversed, true>(d, s, w, [](Uint32 p, Uint32 q) { return overByPixelAlpha(p, q); });
        } else if (white && ma == 255) {
            blendRow<Reversed, true>(d, s, w, [](Uint32 p, Uint32 q) { return overOrCopy(p, p >> 24, q); });
        } else if (white) {
            blendRow<Reversed, false>(d, s, w,
                                      [=](Uint32 p, Uint32 q) { return overOrCopy(p, div255((p >> 24) * ma), q); });
        } else {
            blendRow<Reversed, false>(
                d, s, w, [=](Uint32 p, Uint32 q) { return overOrCopy(modulate(p), div255((p >> 24) * ma), q); });
        }
    }
}

}  // namespace

VL_BLEND_CLONES
void blendImage(const PixelRect& dst, const Uint32* src, int srcPitch, SDL_Color mod, bool blend, bool flipX,
                bool flipY, BlendArithmetic arithmetic) {
    if (dst.w <= 0 || dst.h <= 0) return;
    const Uint8* first = reinterpret_cast<const Uint8*>(src);
    if (flipY) {
        // Rows taken bottom-up: the last row first, each next one a pitch back.
        first += std::ptrdiff_t(dst.h - 1) * srcPitch;
        srcPitch = -srcPitch;
    }
    if (flipX)
        blendRows<true>(dst, first, srcPitch, mod, blend, arithmetic);
    else
        blendRows<false>(dst, first, srcPitch, mod, blend, arithmetic);
}

bool isSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SDL_TextureAccess readableTextureAccess(SDL_Renderer* renderer) {
    return isSoftwareRenderer(renderer) ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
}

bool isReadableTexture(SDL_Texture* texture) {
    Uint32 format = 0;
    int access = 0;
    return SDL_QueryTexture(texture, &format, &access, nullptr, nullptr) == 0 && format == SDL_PIXELFORMAT_ARGB8888 &&
           access == SDL_TEXTUREACCESS_STREAMING;
}

SDL_Texture* makeReadableTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!isSoftwareRenderer(renderer) || surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        return SDL_CreateTextureFromSurface(renderer, surface);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
    if (!texture) return nullptr;
    const bool locked = SDL_MUSTLOCK(surface) ? SDL_LockSurface(surface) == 0 : true;
    const int updated = locked ? SDL_UpdateTexture(texture, nullptr, surface->pixels, surface->pitch) : -1;
    if (locked && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (updated != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

}  // namespace vl
