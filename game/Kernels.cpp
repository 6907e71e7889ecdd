/*
 * Holds the scalar loops and picks which of the two kernel sets callers get. The pixel loops leave
 * the level's arrays alone: they answer with a bit mask per row and put the new colours in a side
 * buffer for the caller to apply. Callers fetch a table of function pointers from Active, which
 * consults one process-wide flag on each call. In a build without the vector set, Wide hands out
 * the plain table, so switching the flag changes nothing.
 */
#include "game/Kernels.h"

#include <algorithm>
#include <atomic>

#include "game/Rand.h"
#include "tc/Common.h"

namespace kernels {
#if defined(TOVAK_SIMD) && defined(__SSE2__)
namespace wide {
// The extern is needed because a const object at namespace scope is otherwise private to its own
// source file.
extern const Set set;
}
#define TOVAK_HAS_WIDE 1
#endif

namespace {

// Bytes of `out` whose bit stays clear are not written here, so a caller must look at `bits`
// before using a colour.
void DirtEffect(const uint8_t* shape, const uint8_t* materials, size_t stride, const uint8_t* picture, int tx,
                int ty, int n, int rows, bool drawBack, uint16_t* bits, uint8_t* out)
{
    for (int r = 0; r < rows; ++r) {
        bits[r] = 0;
        for (int k = 0; k < n; ++k) {
            const uint8_t m = shape[16 * r + k], mat = materials[size_t(r) * stride + size_t(k)];
            const uint8_t tex = picture[((ty + r) & 15) * 16 + ((tx + k) & 15)];
            // -1 marks an unpainted pixel, because 0 is a possible texture colour.
            int colour = -1;
            if (drawBack) {
                // Second dirt is tested first, so a pixel with both dirt flags gets 2.
                if (m == 1 && (mat & MaterialDirt2))
                    colour = 2;
                else if (m == 1 && (mat & MaterialDirt))
                    colour = 1;
                else if (m == 6 && (mat & MaterialDirtMask))
                    colour = tex;
            } else if (mat & MaterialBackground) {
                if (m == 1 || m == 2)
                    colour = m;
                else if (m == 6 || m == 10)
                    colour = tex;
            }
            if (colour >= 0) {
                out[16 * r + k] = uint8_t(colour);
                bits[r] = uint16_t(bits[r] | 1u << k);
            }
        }
    }
}

void Shadows(const uint8_t* colours, const uint8_t* materials, size_t stride, int n, int rows, uint64_t* bits,
             uint8_t* out)
{
    for (int r = 0; r < rows; ++r) {
        const size_t row = size_t(r) * stride;
        // The caller must start at row 3 or lower and end three columns before the right edge, or
        // this reads outside the level.
        const uint8_t* const upper = materials + row - 3 * stride + 3;
        bits[r] = 0;
        for (int k = 0; k < n; ++k) {
            const uint8_t c = colours[row + size_t(k)];
            if (upper[k] & MaterialSolidMask) {
                if (!(materials[row + size_t(k)] & MaterialSeeShadow))
                    continue;
                out[64 * r + k] = uint8_t(c + 4);
            } else {
                // Undoes the +4 where nothing solid casts a shadow any more: 166 becomes 162.
                if (c < 164 || c > 167)
                    continue;
                out[64 * r + k] = uint8_t(c - 4);
            }
            bits[r] |= uint64_t(1) << k;
        }
    }
}

uint64_t DirtBits(const uint8_t* materials, int n, int)
{
    uint64_t bits = 0;
    for (int k = 0; k < n; ++k)
        if (materials[k] & MaterialDirtMask)
            bits |= uint64_t(1) << k;
    return bits;
}

uint64_t ClearBits(const uint32_t* words, int n, uint32_t mask)
{
    uint64_t bits = 0;
    for (int k = 0; k < n; ++k)
        if (!(words[k] & mask))
            bits |= uint64_t(1) << k;
    return bits;
}

void Twist(const uint32_t* old, uint32_t* w)
{
    constexpr int n = kTwistWords, m = 397;
    auto twist = [](uint32_t a, uint32_t b, uint32_t far) {
        const uint32_t y = (a & 0x80000000u) | (b & 0x7fffffffu);
        return far ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    };
    // Word k mixes words k and k + 1 with word k + 397 of the ring: of the generation before up
    // to k = 226, of this one (k - 227) after; the last word uses this generation's first.
    for (int k = 0; k < n - m; ++k)
        w[k] = twist(old[k], old[k + 1], old[k + m]);
    // Word 227 needs w[0] of this generation, so the words must be made in ascending order.
    for (int k = n - m; k < n - 1; ++k)
        w[k] = twist(old[k], old[k + 1], w[k + m - n]);
    w[n - 1] = twist(old[n - 1], w[0], w[m - 1]);
}

void Temper(const uint32_t* words, uint32_t* out, uint32_t mask, uint64_t* clear)
{
    for (int k = 0; k < kTwistWords; ++k)
        out[k] = Rand::Temper(words[k]);
    // 624 words give ten masks, the last covering 48 words.
    for (int c = 0; c * 64 < kTwistWords; ++c)
        clear[c] = ClearBits(out + 64 * c, std::min(64, kTwistWords - 64 * c), mask);
}

const Set plainSet{DirtEffect, Shadows, DirtBits, ClearBits, Twist, Temper};

// Relaxed order is enough, since the flag guards no other data and both sets give the same
// results.
std::atomic<bool> useWide{true};

}  // namespace

const Set& Plain() { return plainSet; }

const Set& Wide()
{
#if defined(TOVAK_HAS_WIDE)
    return wide::set;
#else
    return plainSet;
#endif
}

bool HasWide()
{
#if defined(TOVAK_HAS_WIDE)
    return true;
#else
    return false;
#endif
}

const Set& Active() { return useWide.load(std::memory_order_relaxed) ? Wide() : plainSet; }

void UseWide(bool wide) { useWide.store(wide, std::memory_order_relaxed); }

}  // namespace kernels
