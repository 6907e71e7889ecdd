// The kernels on SSE2 vectors, sixteen pixels or four words at a time; what does not fill a
// vector is left to the plain kernels.
#include "game/Kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>

#include "tc/Common.h"

namespace kernels {
namespace wide {
namespace {

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
__m128i Bytes(int v) { return _mm_set1_epi8(char(v)); }
__m128i Words(uint32_t v) { return _mm_set1_epi32(int(v)); }
// All ones in the bytes where v has any bit of `bits`.
__m128i Has(__m128i v, int bits)
{
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_and_si128(v, Bytes(bits)), _mm_setzero_si128()), Bytes(-1));
}
unsigned ByteBits(__m128i v) { return unsigned(_mm_movemask_epi8(v)); }
// Bit k for word k of v having every bit of `mask` clear.
unsigned ClearWords(__m128i v, __m128i mask)
{
    return unsigned(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, mask), _mm_setzero_si128()))));
}

// The 16-pixel blocks of a row of n >= 16: from 0 on, the last one ending at n over pixels
// done already (the same inputs give the same outputs there).
template <class Block> uint64_t Blocks(int n, Block block)
{
    uint64_t bits = 0;
    int k = 0;
    for (; k + 16 <= n; k += 16)
        bits |= uint64_t(block(k)) << k;
    if (k < n)
        bits |= uint64_t(block(n - 16)) << (n - 16);
    return bits;
}

void DirtEffect(const uint8_t* shape, const uint8_t* materials, size_t stride, const uint8_t* picture, int tx,
                int ty, int n, int rows, bool drawBack, uint16_t* bits, uint8_t* out)
{
    if (n < 16)
        return Plain().dirtEffect(shape, materials, stride, picture, tx, ty, n, rows, drawBack, bits, out);
    // Each picture row twice over, so that a row turned by tx is one load.
    alignas(16) uint8_t twice[16][32];
    for (int r = 0; r < 16; ++r) {
        const __m128i row = Load(picture + 16 * r);
        Store(twice[r], row);
        Store(twice[r] + 16, row);
    }
    for (int r = 0; r < rows; ++r) {
        const __m128i m = Load(shape + 16 * r), mat = Load(materials + size_t(r) * stride);
        const __m128i tex = Load(twice[(ty + r) & 15] + (tx & 15));
        auto is = [&](int v) { return _mm_cmpeq_epi8(m, Bytes(v)); };
        __m128i painted, colour;
        if (drawBack) {
            // 2 on second dirt, else 1, where the shape is 1; the texture where it is 6.
            const __m128i one = is(1);
            painted = _mm_and_si128(_mm_or_si128(one, is(6)), Has(mat, MaterialDirtMask));
            const __m128i plain = _mm_sub_epi8(Bytes(1), Has(mat, MaterialDirt2));
            colour = _mm_or_si128(_mm_and_si128(one, plain), _mm_andnot_si128(one, tex));
        } else {
            // On background: the shape's 1 and 2 as they are, the texture where it is 6 or 10.
            const __m128i low = _mm_or_si128(is(1), is(2));
            painted =
                _mm_and_si128(_mm_or_si128(low, _mm_or_si128(is(6), is(10))), Has(mat, MaterialBackground));
            colour = _mm_or_si128(_mm_and_si128(low, m), _mm_andnot_si128(low, tex));
        }
        Store(out + 16 * r, colour);
        bits[r] = uint16_t(ByteBits(painted));
    }
}

void Shadows(const uint8_t* colours, const uint8_t* materials, size_t stride, int n, int rows, uint64_t* bits,
             uint8_t* out)
{
    if (n < 16)
        return Plain().shadows(colours, materials, stride, n, rows, bits, out);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* const c0 = colours + size_t(r) * stride;
        const uint8_t* const own = materials + size_t(r) * stride;
        const uint8_t* const upper = own - 3 * stride + 3;
        uint8_t* const o = out + 64 * r;
        bits[r] = Blocks(n, [&](int at) {
            const __m128i c = Load(c0 + at);
            const __m128i open = _mm_cmpeq_epi8(_mm_and_si128(Load(upper + at), Bytes(MaterialSolidMask)),
                                                _mm_setzero_si128());
            // Under something solid, +4 where the pixel takes a shadow; else -4 on 164..167.
            const __m128i darken = _mm_andnot_si128(open, Has(Load(own + at), MaterialSeeShadow));
            const __m128i t = _mm_sub_epi8(c, Bytes(164));
            const __m128i lighten = _mm_and_si128(open, _mm_cmpeq_epi8(_mm_min_epu8(t, Bytes(3)), t));
            const __m128i delta =
                _mm_or_si128(_mm_and_si128(darken, Bytes(4)), _mm_and_si128(lighten, Bytes(-4)));
            Store(o + at, _mm_add_epi8(c, delta));
            return ByteBits(_mm_or_si128(darken, lighten));
        });
    }
}

uint64_t DirtBits(const uint8_t* materials, int n, int readable)
{
    auto block = [&](int at) { return ByteBits(Has(Load(materials + at), MaterialDirtMask)); };
    if (n >= 16)
        return Blocks(n, block);
    if (readable >= 16)
        return block(0) & ((1u << n) - 1);
    return Plain().dirtBits(materials, n, readable);
}

uint64_t ClearBits(const uint32_t* words, int n, uint32_t mask)
{
    const __m128i bits = Words(mask);
    uint64_t clear = 0;
    int k = 0;
    for (; k + 4 <= n; k += 4)
        clear |= uint64_t(ClearWords(Load(words + k), bits)) << k;
    if (k < n)
        clear |= Plain().clearBits(words + k, n - k, mask) << k;
    return clear;
}

void Twist(const uint32_t* old, uint32_t* w)
{
    constexpr int n = kTwistWords, m = 397;
    const __m128i upper = Words(0x80000000u), lower = Words(0x7fffffffu), matrix = Words(0x9908b0dfu);
    auto twist4 = [&](const uint32_t* a, const uint32_t* far, uint32_t* to) {
        const __m128i y = _mm_or_si128(_mm_and_si128(Load(a), upper), _mm_and_si128(Load(a + 1), lower));
        const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
        Store(to, _mm_xor_si128(_mm_xor_si128(Load(far), _mm_srli_epi32(y, 1)), _mm_and_si128(odd, matrix)));
    };
    auto twist = [](uint32_t a, uint32_t b, uint32_t far) {
        const uint32_t y = (a & 0x80000000u) | (b & 0x7fffffffu);
        return far ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    };
    // As the plain twist, four words at a time where the four words they read ahead are made.
    int k = 0;
    for (; k + 4 <= n - m; k += 4)
        twist4(old + k, old + k + m, w + k);
    for (; k < n - m; ++k)
        w[k] = twist(old[k], old[k + 1], old[k + m]);
    for (; k + 4 <= n - 1; k += 4)
        twist4(old + k, w + k + m - n, w + k);
    for (; k < n - 1; ++k)
        w[k] = twist(old[k], old[k + 1], w[k + m - n]);
    w[n - 1] = twist(old[n - 1], w[0], w[m - 1]);
}

void Temper(const uint32_t* words, uint32_t* out, uint32_t mask, uint64_t* clear)
{
    static_assert(kTwistWords % 4 == 0);
    const __m128i b = Words(0x9d2c5680u), c = Words(0xefc60000u), bits = Words(mask);
    for (int chunk = 0; chunk * 64 < kTwistWords; ++chunk) {
        uint64_t found = 0;
        for (int k = chunk * 64; k < std::min(chunk * 64 + 64, kTwistWords); k += 4) {
            __m128i x = Load(words + k);
            x = _mm_xor_si128(x, _mm_srli_epi32(x, 11));
            x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 7), b));
            x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 15), c));
            x = _mm_xor_si128(x, _mm_srli_epi32(x, 18));
            Store(out + k, x);
            found |= uint64_t(ClearWords(x, bits)) << (k % 64);
        }
        clear[chunk] = found;
    }
}

}  // namespace

extern const Set set;
const Set set{DirtEffect, Shadows, DirtBits, ClearBits, Twist, Temper};

}  // namespace wide
}  // namespace kernels
#endif
