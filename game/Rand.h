#pragma once
// The match's random generator: a 32-bit Mersenne twister (mt19937), together with its most
// recent raw output. The 624 state words are made a generation at a time; the generation
// before is kept, so the state can still be told as the 624 most recent words.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

class RandAhead;

struct Rand {
    static constexpr int kStateSize = 624;
    static constexpr uint32_t kDefaultSeed = 5489u;

    uint32_t last;  // most recent raw output

    Rand() { Seed(kDefaultSeed); }
    explicit Rand(uint32_t seed) { Seed(seed); }

    // Standard mt19937 seeding; `last` becomes 0.
    void Seed(uint32_t seed);

    // One raw 32-bit draw, stored in `last`.
    uint32_t operator()()
    {
        if (index_ == kStateSize)
            Regenerate();
        last = Temper(words_[gen_][index_++]);
        return last;
    }

    // (n * r) >> 32 for one raw draw r: a value in 0..n-1 (0 for n = 0, which still draws).
    uint32_t Next(uint32_t n) { return static_cast<uint32_t>((uint64_t(n) * (*this)()) >> 32); }

    // The 624 most recent state words, oldest first, in decimal separated by single spaces.
    std::string StateText() const;
    // Parses a StateText into the engine (`last` is left as it is). Throws
    // std::runtime_error("input stream corrupted") unless the text is exactly 624 words.
    void LoadState(std::string_view text);

    bool operator==(const Rand& o) const;

    static uint32_t Temper(uint32_t x)
    {
        x ^= x >> 11;
        x ^= (x << 7) & 0x9d2c5680u;
        x ^= (x << 15) & 0xefc60000u;
        x ^= x >> 18;
        return x;
    }

private:
    friend class RandAhead;

    // The next generation into the other array; the next draw is its first word.
    void Regenerate();
    // The k-th of the 624 most recent words, oldest first.
    uint32_t Recent(uint32_t k) const;

    uint32_t words_[2][kStateSize];  // words_[gen_] this generation, the other the one before
    uint32_t gen_;
    uint32_t index_;  // the next draw tempers words_[gen_][index_]; kStateSize: none left
};

// Draws of `rand` read ahead in blocks: At(k) is the k-th draw from where the stream started
// and Finish(k) makes draws 0..k-1 only, leaving the generator as k calls of operator() would.
// Moving to a block makes the draws before it, so indices (and Finish) never go back before
// the block holding the last index read; no other draw of `rand` may happen until Finish.
// `expected` (how many draws the caller thinks it needs) sizes the blocks; FindClear and Walk
// look for draws with every bit of `mask` clear.
class RandAhead {
public:
    static constexpr uint32_t kBlock = 256;

    RandAhead(Rand& rand, uint64_t expected, uint32_t mask)
        : rand_(rand), expected_(expected), mask_(mask), first_(rand.index_)
    {
    }

    uint32_t At(uint64_t k)
    {
        while (k >= end_)
            NextBlock();
        return out_[k - base_];
    }

    // The first index in from..limit-1 whose draw has every bit of the mask clear, or limit.
    uint64_t FindClear(uint64_t from, uint64_t limit)
    {
        for (uint64_t k = from; k < limit;) {
            if (k >= end_)
                NextBlock();
            const uint64_t i = k - base_, n = (limit < end_ ? limit : end_) - base_;
            uint64_t word = i / 64;
            uint64_t bits = clear_[word] & (~uint64_t(0) << (i % 64));
            while (!bits && ++word * 64 < n)
                bits = clear_[word];
            if (bits) {
                const uint64_t at = word * 64 + uint64_t(std::countr_zero(bits));
                if (at < n)
                    return base_ + at;
            }
            k = base_ + n;
        }
        return limit;
    }

    void Finish(uint64_t k);

    // Tests made one after another from draw 0 on, one draw each: a test whose draw has the
    // mask clear is a hit and takes the `extra` (at most 8) draws after it too. Makes `tests`
    // tests and Finishes after them; the last hit's extra draws go to lastExtra.
    struct Hits {
        uint64_t count = 0;     // hits
        uint64_t lastTest = 0;  // which test the last hit was
        uint64_t draws = 0;     // draws made
    };
    Hits Walk(uint64_t tests, uint32_t extra, uint32_t* lastExtra);

private:
    void NextBlock();

    Rand& rand_;
    uint64_t expected_;
    uint32_t mask_;
    uint32_t first_;               // the generator's word index of draw base_
    uint64_t base_ = 0, end_ = 0;  // draws base_..end_-1 are in hand
    uint64_t clear_[kBlock / 64];  // bit k: draw base_ + k has the mask clear
    uint32_t out_[kBlock];
};
