#include "game/Rand.h"

#include <charconv>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void Rand::Seed(uint32_t seed)
{
    state[0] = seed;
    for (uint32_t i = 1; i < kStateSize; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    pos = 0;
    last = 0;
}

int Rand::DrawUntilBelow(uint32_t limit, int max)
{
    constexpr uint32_t n = kStateSize, m = 397;
    int drawn = 0;
#if defined(__SSE2__)
    // Four draws at once wherever the words they read and write lie in one run of the ring:
    // each of the next n - m draws reads only words no earlier one of them writes. The words
    // past the first draw below `limit` are left as they were.
    const __m128i high = _mm_set1_epi32(int(0x80000000u)), low = _mm_set1_epi32(0x7fffffff);
    const __m128i one = _mm_set1_epi32(1), matrix = _mm_set1_epi32(int(0x9908b0dfu));
    const __m128i t1 = _mm_set1_epi32(int(0x9d2c5680u)), t2 = _mm_set1_epi32(int(0xefc60000u));
    const __m128i bound = _mm_set1_epi32(int(limit ^ 0x80000000u));
    while (max - drawn >= 4) {
        const uint32_t pm = pos + m >= n ? pos + m - n : pos + m;
        if (pos + 4 >= n || pm + 4 > n) {
            ++drawn;  // one at a time past the seam
            if ((*this)() < limit)
                return drawn;
            continue;
        }
        const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + pos));
        const __m128i nxt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + pos + 1));
        const __m128i mid = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + pm));
        const __m128i y = _mm_or_si128(_mm_and_si128(cur, high), _mm_and_si128(nxt, low));
        const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(y, one), one);
        const __m128i words = _mm_xor_si128(_mm_xor_si128(mid, _mm_srli_epi32(y, 1)), _mm_and_si128(odd, matrix));
        __m128i x = words;
        x = _mm_xor_si128(x, _mm_srli_epi32(x, 11));
        x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 7), t1));
        x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 15), t2));
        x = _mm_xor_si128(x, _mm_srli_epi32(x, 18));
        const int below = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(_mm_xor_si128(x, high), bound)));
        alignas(16) uint32_t w[4], out[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(w), words);
        _mm_store_si128(reinterpret_cast<__m128i*>(out), x);
        const int take = below ? __builtin_ctz(unsigned(below)) + 1 : 4;
        for (int k = 0; k < take; ++k)
            state[pos + uint32_t(k)] = w[k];
        pos += uint32_t(take);
        last = out[take - 1];
        drawn += take;
        if (below)
            return drawn;
    }
#endif
    while (drawn < max) {
        ++drawn;
        if ((*this)() < limit)
            break;
    }
    return drawn;
}

std::string Rand::StateText() const
{
    std::string text;
    text.reserve(kStateSize * 11);
    char buf[16];
    for (uint32_t i = 0; i < kStateSize; ++i) {
        uint32_t word = state[(pos + i) % kStateSize];
        auto r = std::to_chars(buf, buf + sizeof buf, word);
        if (i)
            text += ' ';
        text.append(buf, r.ptr);
    }
    return text;
}

void Rand::LoadState(std::string_view text)
{
    uint32_t words[kStateSize];
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < kStateSize; ++i) {
        if (i) {
            if (p == end || *p != ' ')
                throw std::runtime_error("input stream corrupted");
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            throw std::runtime_error("input stream corrupted");
        auto r = std::from_chars(p, end, words[i]);
        if (r.ec != std::errc())
            throw std::runtime_error("input stream corrupted");
        p = r.ptr;
    }
    if (p != end)
        throw std::runtime_error("input stream corrupted");
    for (int i = 0; i < kStateSize; ++i)
        state[i] = words[i];
    pos = 0;
}

bool Rand::operator==(const Rand& o) const
{
    if (last != o.last)
        return false;
    for (uint32_t i = 0; i < kStateSize; ++i)
        if (state[(pos + i) % kStateSize] != o.state[(o.pos + i) % kStateSize])
            return false;
    return true;
}
