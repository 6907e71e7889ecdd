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

    // Draws read ahead without making them. Peek fills out[k] with the (k+1)-th next raw output
    // and words[k] with the state word that draw leaves, for k < n (n at most kPeekMax; both
    // arrays hold at least RoundedPeek(n) values). Advance then makes the first k of those
    // draws (k <= n), as k calls of operator() would.
    static constexpr uint32_t kPeekMax = 224;
    static constexpr uint32_t RoundedPeek(uint32_t n) { return (n + 3) & ~3u; }
    void Peek(uint32_t* words, uint32_t* out, uint32_t n) const;
    void Advance(const uint32_t* words, const uint32_t* out, uint32_t k);

    // (n * r) >> 32 for one raw draw r: a value in 0..n-1 (0 for n = 0, which still draws).
    uint32_t Next(uint32_t n) { return static_cast<uint32_t>((uint64_t(n) * (*this)()) >> 32); }

    // The 624 state words, oldest first, in decimal separated by single spaces.
    std::string StateText() const;
    // Parses a StateText into the engine (`last` is left as it is). Throws
    // std::runtime_error("input stream corrupted") unless the text is exactly 624 words.
    void LoadState(std::string_view text);

    bool operator==(const Rand& o) const;
};

// Draws of `rand` read ahead in blocks: At(k) is the k-th draw from where the stream started
// and Finish(k) makes draws 0..k-1 only, leaving the generator as k calls of operator() would.
// Moving to a block makes the draws before it, so indices (and Finish) never go back before
// the block holding the last index read; no other draw of `rand` may happen until Finish. `expected` (how many draws the caller thinks it needs) sizes the blocks.
class RandAhead {
public:
    RandAhead(Rand& rand, uint64_t expected) : rand_(rand), expected_(expected) {}

    uint32_t At(uint64_t k)
    {
        while (k >= end_)
            NextBlock();
        return out_[k - base_];
    }

    // The first index in from..limit-1 whose draw has every bit of `mask` clear, or limit.
    uint64_t FindClear(uint64_t from, uint64_t limit, uint32_t mask);

    void Finish(uint64_t k);

private:
    void NextBlock();

    Rand& rand_;
    uint64_t expected_;
    uint64_t base_ = 0, end_ = 0;  // draws base_..end_-1 are in hand
    uint32_t words_[Rand::kPeekMax];
    uint32_t out_[Rand::kPeekMax];
};
