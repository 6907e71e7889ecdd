#pragma once
// The match's random generator: a 32-bit Mersenne twister (mt19937) kept as a ring of the 624
// most recent state words, together with its most recent raw output.
#include <cstdint>
#include <string>
#include <string_view>

struct Rand {
    static constexpr int kStateSize = 624;
    static constexpr uint32_t kDefaultSeed = 5489u;

    uint32_t state[kStateSize];  // ring; state[pos] is the oldest word
    uint32_t pos;
    uint32_t last;               // most recent raw output

    Rand() { Seed(kDefaultSeed); }
    explicit Rand(uint32_t seed) { Seed(seed); }

    // Standard mt19937 seeding; `last` becomes 0.
    void Seed(uint32_t seed);

    // One raw 32-bit draw, stored in `last`.
    uint32_t operator()()
    {
        constexpr int n = kStateSize, m = 397;
        uint32_t p1 = pos + 1 == n ? 0 : pos + 1;
        uint32_t pm = pos + m >= n ? pos + m - n : pos + m;
        uint32_t y = (state[pos] & 0x80000000u) | (state[p1] & 0x7fffffffu);
        uint32_t x = state[pm] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        state[pos] = x;
        pos = p1;
        x ^= x >> 11;
        x ^= (x << 7) & 0x9d2c5680u;
        x ^= (x << 15) & 0xefc60000u;
        x ^= x >> 18;
        last = x;
        return x;
    }

    // (n * r) >> 32 for one raw draw r: a value in 0..n-1 (0 for n = 0, which still draws).
    uint32_t Next(uint32_t n) { return static_cast<uint32_t>((uint64_t(n) * (*this)()) >> 32); }

    // The 624 state words, oldest first, in decimal separated by single spaces.
    std::string StateText() const;
    // Parses a StateText into the engine (`last` is left as it is). Throws
    // std::runtime_error("input stream corrupted") unless the text is exactly 624 words.
    void LoadState(std::string_view text);

    bool operator==(const Rand& o) const;
};
