#include "game/Math.h"

int32_t sineTable[128][2];

namespace {

// round(65536 * sin(k * pi / 64)) for k in 0..32, by a Taylor series in 2^62 fixed point.
int32_t QuarterSine(int k)
{
    using i128 = __int128;
    constexpr int kShift = 62;
    constexpr i128 kPiOver64 = 226375608064910089LL;  // pi / 64 * 2^62
    const i128 theta = kPiOver64 * k;
    const i128 theta2 = (theta * theta) >> kShift;
    i128 term = theta;
    i128 sum = theta;
    for (int n = 1; n < 16 && term != 0; ++n) {
        term = -((term * theta2) >> kShift) / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    // 65536 * sum / 2^62, rounded to nearest.
    return static_cast<int32_t>((sum + (i128(1) << 45)) >> 46);
}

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
