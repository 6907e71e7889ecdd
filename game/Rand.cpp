#include "game/Rand.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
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

namespace {

// Copies `count` ring words starting at ring index `from` into a flat array.
void CopyFromRing(const uint32_t* ring, uint32_t from, uint32_t count, uint32_t* flat)
{
    const uint32_t first = std::min(count, Rand::kStateSize - from);
    std::memcpy(flat, ring + from, first * sizeof(uint32_t));
    std::memcpy(flat + first, ring, (count - first) * sizeof(uint32_t));
}

uint32_t Temper(uint32_t x)
{
    x ^= x >> 11;
    x ^= (x << 7) & 0x9d2c5680u;
    x ^= (x << 15) & 0xefc60000u;
    x ^= x >> 18;
    return x;
}

}  // namespace

void Rand::Peek(uint32_t* words, uint32_t* out, uint32_t n) const
{
    // For k < 224 a draw reads only words no earlier draw of the run has replaced: the oldest,
    // the one after it and the one 397 further on.
    constexpr uint32_t m = 397;
    const uint32_t lanes = RoundedPeek(std::min(n, kPeekMax));
    uint32_t old[kPeekMax + 1], far[kPeekMax];
    CopyFromRing(state, pos, lanes + 1, old);
    CopyFromRing(state, (pos + m) % kStateSize, lanes, far);
    uint32_t k = 0;
#if defined(__SSE2__)
    const __m128i upper = _mm_set1_epi32(int(0x80000000u)), lower = _mm_set1_epi32(0x7fffffff);
    const __m128i matrix = _mm_set1_epi32(int(0x9908b0dfu));
    const __m128i b = _mm_set1_epi32(int(0x9d2c5680u)), c = _mm_set1_epi32(int(0xefc60000u));
    for (; k < lanes; k += 4) {
        auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i y = _mm_or_si128(_mm_and_si128(load(old + k), upper), _mm_and_si128(load(old + k + 1), lower));
        const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
        __m128i x = _mm_xor_si128(_mm_xor_si128(load(far + k), _mm_srli_epi32(y, 1)), _mm_and_si128(odd, matrix));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + k), x);
        x = _mm_xor_si128(x, _mm_srli_epi32(x, 11));
        x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 7), b));
        x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 15), c));
        x = _mm_xor_si128(x, _mm_srli_epi32(x, 18));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), x);
    }
#endif
    for (; k < lanes; ++k) {
        const uint32_t y = (old[k] & 0x80000000u) | (old[k + 1] & 0x7fffffffu);
        words[k] = far[k] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        out[k] = Temper(words[k]);
    }
}

void Rand::Advance(const uint32_t* words, const uint32_t* out, uint32_t k)
{
    if (k == 0)
        return;
    const uint32_t first = std::min(k, kStateSize - pos);
    std::memcpy(state + pos, words, first * sizeof(uint32_t));
    std::memcpy(state, words + first, (k - first) * sizeof(uint32_t));
    pos = (pos + k) % kStateSize;
    last = out[k - 1];
}

void RandAhead::NextBlock()
{
    rand_.Advance(words_, out_, uint32_t(end_ - base_));
    base_ = end_;
    const uint64_t left = expected_ > base_ ? expected_ - base_ : 0;
    const uint32_t n = uint32_t(std::clamp<uint64_t>(left, 16, Rand::kPeekMax));
    rand_.Peek(words_, out_, n);
    end_ = base_ + n;
}

uint64_t RandAhead::FindClear(uint64_t from, uint64_t limit, uint32_t mask)
{
    for (uint64_t k = from; k < limit;) {
        if (k >= end_)
            NextBlock();
        const uint64_t stop = std::min(limit, end_);
        uint64_t i = k - base_;
        const uint64_t n = stop - base_;
#if defined(__SSE2__)
        const __m128i bits = _mm_set1_epi32(int(mask)), zero = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out_ + i));
            const int clear = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, bits), zero)));
            if (clear)
                return base_ + i + uint64_t(std::countr_zero(unsigned(clear)));
        }
#endif
        for (; i < n; ++i)
            if ((out_[i] & mask) == 0)
                return base_ + i;
        k = stop;
    }
    return limit;
}

void RandAhead::Finish(uint64_t k)
{
    while (k > end_)
        NextBlock();
    assert(k >= base_);  // draws before the block in hand are made already
    if (k >= base_)
        rand_.Advance(words_, out_, uint32_t(k - base_));
    base_ = end_ = k;
}
