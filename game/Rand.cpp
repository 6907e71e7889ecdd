#include "game/Rand.h"
#include "game/Simd.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

void Rand::Seed(uint32_t seed)
{
    gen_ = 0;
    uint32_t* w = words_[0];
    w[0] = seed;
    for (uint32_t i = 1; i < kStateSize; ++i)
        w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
    for (uint32_t& v : words_[1])
        v = 0;
    for (uint32_t& v : out_)
        v = 0;
    for (uint64_t& v : small_)
        v = 0;
    index_ = kStateSize;
    last = 0;
}

uint32_t Rand::Recent(uint32_t k) const
{
    // As a ring of the most recent words: this generation's before index_, the one before's
    // from there on.
    const uint32_t j = (index_ + k) % kStateSize;
    return j < index_ ? words_[gen_][j] : words_[gen_ ^ 1][j];
}

#if defined(TOVAK_WIDE_SIMD)
namespace {

// Regenerate's words 0..n-2 eight at a time (with the few between the two loops one by one);
// returns where the second loop stopped, the rest being the caller's.
TOVAK_TARGET_WIDE uint32_t TwistWide(const uint32_t* old, uint32_t* w, uint32_t n, uint32_t m)
{
    const __m256i up = _mm256_set1_epi32(int(0x80000000u)), low = _mm256_set1_epi32(0x7fffffff);
    const __m256i mat = _mm256_set1_epi32(int(0x9908b0dfu));
#define TOVAK_LOAD8(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define TOVAK_TWIST8(a, far, to)                                                                                    \
    do {                                                                                                            \
        const __m256i y = _mm256_or_si256(_mm256_and_si256(TOVAK_LOAD8(a), up), _mm256_and_si256(TOVAK_LOAD8((a) + 1), low)); \
        const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);                                        \
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),                                                         \
                            _mm256_xor_si256(_mm256_xor_si256(TOVAK_LOAD8(far), _mm256_srli_epi32(y, 1)),           \
                                             _mm256_and_si256(odd, mat)));                                          \
    } while (0)
    uint32_t k = 0;
    for (; k + 8 <= n - m; k += 8)
        TOVAK_TWIST8(old + k, old + k + m, w + k);
    for (; k < n - m; ++k) {
        const uint32_t y = (old[k] & 0x80000000u) | (old[k + 1] & 0x7fffffffu);
        w[k] = old[k + m] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    }
    for (; k + 8 <= n - 1; k += 8)
        TOVAK_TWIST8(old + k, w + k + m - n, w + k);
#undef TOVAK_TWIST8
#undef TOVAK_LOAD8
    return k;
}

TOVAK_TARGET_WIDE uint32_t TemperWide(const uint32_t* w, uint32_t* out, uint64_t* small, uint32_t n)
{
    const __m256i b = _mm256_set1_epi32(int(0x9d2c5680u)), c = _mm256_set1_epi32(int(0xefc60000u));
    const __m256i top = _mm256_set1_epi32(int(Rand::kSmallMask)), zero = _mm256_setzero_si256();
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k));
        x = _mm256_xor_si256(x, _mm256_srli_epi32(x, 11));
        x = _mm256_xor_si256(x, _mm256_and_si256(_mm256_slli_epi32(x, 7), b));
        x = _mm256_xor_si256(x, _mm256_and_si256(_mm256_slli_epi32(x, 15), c));
        x = _mm256_xor_si256(x, _mm256_srli_epi32(x, 18));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), x);
        const unsigned low = unsigned(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(x, top), zero))));
        small[k / 64] |= uint64_t(low) << (k % 64);
    }
    return k;
}

}  // namespace
#endif

void Rand::Regenerate()
{
    constexpr uint32_t n = kStateSize, m = 397, upper = 0x80000000u, lower = 0x7fffffffu, matrix = 0x9908b0dfu;
    const uint32_t* const old = words_[gen_];
    uint32_t* const w = words_[gen_ ^ 1];
    auto twist = [](uint32_t a, uint32_t b, uint32_t far) {
        const uint32_t y = (a & upper) | (b & lower);
        return far ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
    };
    // Word k mixes words k and k + 1 with word k + 397 of the ring: of the generation before up
    // to k = 226, of this one (k - 227) after; the last word uses this generation's first.
    uint32_t k = 0;
#if defined(TOVAK_WIDE_SIMD)
    if (simd::Wide()) {
        for (k = TwistWide(old, w, n, m); k < n - 1; ++k)
            w[k] = twist(old[k], old[k + 1], w[k + m - n]);
        w[n - 1] = twist(old[n - 1], w[0], w[m - 1]);
        for (uint64_t& v : small_)
            v = 0;
        for (k = TemperWide(w, out_, small_, n); k < n; ++k) {
            out_[k] = Temper(w[k]);
            small_[k / 64] |= uint64_t((out_[k] & kSmallMask) == 0) << (k % 64);
        }
        gen_ ^= 1;
        index_ = 0;
        return;
    }
#endif
#if defined(__SSE2__)
    const __m128i up = _mm_set1_epi32(int(upper)), low = _mm_set1_epi32(int(lower)), mat = _mm_set1_epi32(int(matrix));
    auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto twist4 = [&](const uint32_t* a, const uint32_t* far, uint32_t* to) {
        const __m128i y = _mm_or_si128(_mm_and_si128(load(a), up), _mm_and_si128(load(a + 1), low));
        const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_xor_si128(_mm_xor_si128(load(far), _mm_srli_epi32(y, 1)), _mm_and_si128(odd, mat)));
    };
    for (; k + 4 <= n - m; k += 4)
        twist4(old + k, old + k + m, w + k);
#endif
    for (; k < n - m; ++k)
        w[k] = twist(old[k], old[k + 1], old[k + m]);
#if defined(__SSE2__)
    for (; k + 4 <= n - 1; k += 4)
        twist4(old + k, w + k + m - n, w + k);
#endif
    for (; k < n - 1; ++k)
        w[k] = twist(old[k], old[k + 1], w[k + m - n]);
    w[n - 1] = twist(old[n - 1], w[0], w[m - 1]);
    k = 0;
    for (uint64_t& v : small_)
        v = 0;
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi32(int(0x9d2c5680u)), c = _mm_set1_epi32(int(0xefc60000u));
    const __m128i top = _mm_set1_epi32(int(kSmallMask)), zero = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        __m128i x = load(w + k);
        x = _mm_xor_si128(x, _mm_srli_epi32(x, 11));
        x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 7), b));
        x = _mm_xor_si128(x, _mm_and_si128(_mm_slli_epi32(x, 15), c));
        x = _mm_xor_si128(x, _mm_srli_epi32(x, 18));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + k), x);
        const unsigned low = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(x, top), zero))));
        small_[k / 64] |= uint64_t(low) << (k % 64);
    }
#endif
    for (; k < n; ++k) {
        out_[k] = Temper(w[k]);
        small_[k / 64] |= uint64_t((out_[k] & kSmallMask) == 0) << (k % 64);
    }
    gen_ ^= 1;
    index_ = 0;
}

void Rand::Discard(uint64_t n)
{
    if (n == 0)
        return;
    for (;;) {
        if (index_ == kStateSize)
            Regenerate();
        const uint64_t step = std::min<uint64_t>(n, kStateSize - index_);
        index_ += uint32_t(step);
        n -= step;
        if (n == 0)
            break;
    }
    last = out_[index_ - 1];
}

std::string Rand::StateText() const
{
    std::string text;
    text.reserve(kStateSize * 11);
    char buf[16];
    for (uint32_t i = 0; i < kStateSize; ++i) {
        auto r = std::to_chars(buf, buf + sizeof buf, Recent(i));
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
        words_[gen_][i] = words[i];
    index_ = kStateSize;
}

bool Rand::operator==(const Rand& o) const
{
    if (last != o.last)
        return false;
    for (uint32_t i = 0; i < kStateSize; ++i)
        if (Recent(i) != o.Recent(i))
            return false;
    return true;
}

void RandAhead::NextGeneration()
{
    // Every draw of the generation in hand is made; the last of them is the stream's if the
    // stream has any there (draw 0 at place offset_, which wraps below zero once it started in
    // a generation before).
    if (int64_t(offset_) < int64_t(Rand::kStateSize))
        rand_.last = rand_.out_[Rand::kStateSize - 1];
    rand_.Regenerate();
    offset_ -= Rand::kStateSize;
    known_ = 0;
}

#if defined(TOVAK_WIDE_SIMD)
namespace {

// Bit k for out[k] & mask == 0, k < n, eight at a time; the caller does the ones after `done`.
TOVAK_TARGET_WIDE uint64_t ClearBitsWide(const uint32_t* out, uint32_t n, uint32_t mask, uint32_t& done)
{
    const __m256i bits = _mm256_set1_epi32(int(mask)), zero = _mm256_setzero_si256();
    uint64_t clear = 0;
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + k));
        clear |= uint64_t(unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(v, bits), zero)))))
                 << k;
    }
    done = k;
    return clear;
}

}  // namespace
#endif

namespace {

// Bit k for out[k] & mask == 0, k < n <= 64.
uint64_t ClearBits(const uint32_t* out, uint32_t n, uint32_t mask, bool wide)
{
    uint64_t clear = 0;
    uint32_t k = 0;
#if defined(TOVAK_WIDE_SIMD)
    if (wide)
        clear = ClearBitsWide(out, n, mask, k);
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    const __m128i bits = _mm_set1_epi32(int(mask)), zero = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
        clear |= uint64_t(unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, bits), zero)))))
                 << k;
    }
#endif
    for (; k < n; ++k)
        clear |= uint64_t((out[k] & mask) == 0) << k;
    return clear;
}

}  // namespace

void RandAhead::FindClearBits(uint32_t chunk)
{
    const uint32_t first = chunk * 64, n = std::min<uint32_t>(64, Rand::kStateSize - first);
    clear_[chunk] = ClearBits(rand_.out_ + first, n, mask_, simd::Wide());
    known_ |= 1u << chunk;
}

void RandAhead::Finish(uint64_t k)
{
    // k + offset_ wraps below zero for a k before the generation in hand.
    assert(k + offset_ < (uint64_t(1) << 63));
    while (k + offset_ > Rand::kStateSize && k + offset_ < (uint64_t(1) << 63))
        NextGeneration();
    if (k > 0 && k + offset_ - 1 < Rand::kStateSize) {
        rand_.index_ = uint32_t(k + offset_);
        rand_.last = rand_.out_[k + offset_ - 1];
    }
}

RandAhead::Hits RandAhead::Walk(uint64_t tests, uint32_t extra, uint32_t* lastExtra)
{
    Hits h;
    uint64_t t = 0;         // tests made
    uint64_t pos = offset_;  // the next draw's place in the generation in hand (draw pos - offset_)
    // The last hit's extra draws, when they are all in the generation in hand, are copied only
    // before it goes.
    uint64_t pending = Rand::kStateSize;
    auto copyPending = [&] {
        if (pending < Rand::kStateSize)
            for (uint32_t j = 0; j < extra; ++j)
                lastExtra[j] = rand_.out_[pending + j];
        pending = Rand::kStateSize;
    };
    for (;;) {
        if (t == tests)
            break;
        if (pos >= Rand::kStateSize) {
            copyPending();
            NextGeneration();
            pos -= Rand::kStateSize;
            continue;
        }
        // The tests left in this chunk of 64 draws (the last chunk of a generation is shorter,
        // its bits past the end clear).
        const uint64_t inChunk = 64 - pos % 64, left = tests - t;
        const uint64_t span = left < inChunk ? left : inChunk;
        uint64_t bits = HitBits(uint32_t(pos / 64)) >> (pos % 64);
        if (span < 64)
            bits &= (uint64_t(1) << span) - 1;
        if (!bits) {
            const uint64_t step = pos + span <= Rand::kStateSize ? span : Rand::kStateSize - pos;
            t += step;
            pos += step;
            continue;
        }
        const uint64_t skip = uint64_t(std::countr_zero(bits));
        t += skip + 1;
        pos += skip + 1;
        ++h.count;
        h.lastTest = t - 1;
        if (pos + extra <= Rand::kStateSize) {
            pending = pos;
            pos += extra;
        } else {
            pending = Rand::kStateSize;
            const uint64_t d = pos - offset_;
            for (uint32_t j = 0; j < extra; ++j)
                lastExtra[j] = At(d + j);
            pos = d + extra + offset_;
        }
    }
    copyPending();
    const uint64_t d = pos - offset_;
    Finish(d);
    h.draws = d;
    return h;
}
