#include "game/Math.h"

int32_t sineTable[128][2];

namespace {

constexpr int kShift = 62;

// floor(a * b / 2^62), and whether bits were dropped; the quotient must fit in 64 bits.
uint64_t MulShift(uint64_t a, uint64_t b, bool& inexact)
{
    const uint64_t al = a & 0xffffffffu, ah = a >> 32, bl = b & 0xffffffffu, bh = b >> 32;
    const uint64_t ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
    const uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    const uint64_t lo = (mid << 32) | (ll & 0xffffffffu);
    const uint64_t hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    inexact = (lo & ((uint64_t(1) << kShift) - 1)) != 0;
    return (hi << (64 - kShift)) | (lo >> kShift);
}

}  // namespace

int64_t SineSeries(int64_t theta)
{
    // term_n = -((term * theta^2) >> 62) / ((2n)(2n + 1)), the shift rounding down and the
    // division towards zero, kept as a magnitude and a sign.
    bool inexact = false;
    const uint64_t theta2 = MulShift(uint64_t(theta), uint64_t(theta), inexact);
    uint64_t term = uint64_t(theta);
    bool negative = false;
    int64_t sum = theta;
    for (int n = 1; n < 16 && term != 0; ++n) {
        uint64_t shifted = MulShift(term, theta2, inexact);
        if (negative && inexact)
            ++shifted;  // a negative product rounds down, away from zero
        term = shifted / uint64_t((2 * n) * (2 * n + 1));
        negative = !negative;
        sum += negative ? -int64_t(term) : int64_t(term);
    }
    return sum;
}

int32_t QuarterSine(int k)
{
    constexpr int64_t kPiOver64 = 226375608064910089LL;  // pi / 64 * 2^62
    // 65536 * sum / 2^62, rounded to nearest.
    return static_cast<int32_t>((SineSeries(kPiOver64 * k) + (int64_t(1) << 45)) >> 46);
}

namespace {

struct SineTableInit {
    SineTableInit() { InitSineTable(); }
} sineTableInit;

}  // namespace

void InitSineTable()
{
    int32_t s[128];
    for (int k = 0; k <= 32; ++k) {
        int32_t v = QuarterSine(k);
        s[k] = v;
        s[64 - k] = v;
        if (k != 0) {
            s[64 + k] = -v;
            if (k != 32)
                s[128 - k] = -v;
        }
    }
    s[64] = 0;
    for (int k = 0; k < 128; ++k) {
        // x = -sin(theta_k); y of entry k is cos(theta_k) = -sin(theta_{k-32}).
        sineTable[k][0] = -s[k];
        sineTable[(k + 32) & 127][1] = -s[k];
    }
}

uint32_t IntSqrt(uint32_t s)
{
    uint32_t result = 0;
    uint32_t bit = 1u << 30;
    while (bit > s)
        bit >>= 2;
    while (bit != 0) {
        if (s >= result + bit) {
            s -= result + bit;
            result = (result >> 1) + bit;
        } else {
            result >>= 1;
        }
        bit >>= 2;
    }
    return result;
}

uint32_t VectorLength(int32_t a, int32_t b)
{
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    return IntSqrt(ua * ua + ub * ub);
}
