#pragma once
// The match's random generator: a 32-bit Mersenne twister (mt19937), together with its most
// recent raw output. The 624 state words and their outputs are made a generation at a time;
// the generation before is kept, so the state can still be told as the 624 most recent words.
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
        last = out_[index_++];
        return last;
    }

    // n draws whose outputs nobody reads; `last` becomes the last of them.
    void Discard(uint64_t n);

    // (n * r) >> 32 for one raw draw r: a value in 0..n-1 (0 for n = 0, which still draws).
    uint32_t Next(uint32_t n) { return static_cast<uint32_t>((uint64_t(n) * (*this)()) >> 32); }

    // The 624 most recent state words, oldest first, in decimal separated by single spaces.
    std::string StateText() const;
    // Parses a StateText into the engine (`last` is left as it is). Throws
    // std::runtime_error("input stream corrupted") unless the text is exactly 624 words.
    void LoadState(std::string_view text);

    bool operator==(const Rand& o) const;

    // Draws below this (their top three bits clear) are marked as each generation is made.
    static constexpr uint32_t kSmallMask = 0xe0000000u;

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

    // The next generation into the other array, and its outputs; the next draw is its first.
    void Regenerate();
    // The k-th of the 624 most recent words, oldest first.
    uint32_t Recent(uint32_t k) const;

    static constexpr uint32_t kChunks = (kStateSize + 63) / 64;

    uint32_t words_[2][kStateSize];  // words_[gen_] this generation, the other the one before
    uint32_t out_[kStateSize];       // this generation's outputs
    uint64_t small_[kChunks];        // bit b of small_[c]: out_[64c + b] & kSmallMask is 0
    uint32_t gen_;
    uint32_t index_;  // the next draw is out_[index_]; kStateSize: none left
};

// Draws of `rand` read ahead: At(k) is the k-th draw from where the stream started and
// Finish(k) makes draws 0..k-1 only, leaving the generator as k calls of operator() would. The
// outputs are read where the generator keeps them, a generation at a time: reading past the
// generation in hand makes all of its draws, so indices (and Finish) never go back before the
// generation of the last index read. No other draw of `rand` may happen until Finish.
class RandAhead {
public:
    // Walk looks for draws with every bit of `mask` clear.
    RandAhead(Rand& rand, uint32_t mask)
        : rand_(rand),
          offset_(rand.index_),
          mask_(mask),
          small_(mask == Rand::kSmallMask)
    {}

    uint32_t At(uint64_t k)
    {
        while (k + offset_ >= Rand::kStateSize)
            NextGeneration();
        return rand_.out_[k + offset_];
    }

    void Finish(uint64_t k);

    // Tests made one after another from draw 0 on, one draw each: a test whose draw has every
    // bit of the mask clear is a hit and takes the `extra` (at most 8) draws after it too. Makes
    // `tests` tests and Finishes after them; the last hit's extra draws go to lastExtra.
    struct Hits {
        uint64_t count = 0;     // hits
        uint64_t lastTest = 0;  // which test the last hit was
        uint64_t draws = 0;     // draws made
    };
    Hits Walk(uint64_t tests, uint32_t extra, uint32_t* lastExtra);

private:
    static constexpr uint32_t kChunks = Rand::kChunks;

    void NextGeneration();
    // Bit b: output 64 * chunk + b of the generation in hand has the mask clear.
    uint64_t HitBits(uint32_t chunk)
    {
        if (small_)
            return rand_.small_[chunk];
        if (!(known_ >> chunk & 1))
            FindClearBits(chunk);
        return clear_[chunk];
    }
    void FindClearBits(uint32_t chunk);

    Rand& rand_;
    uint64_t offset_;  // draw k is out_[k + offset_] of the generation in hand
    uint32_t mask_;
    bool small_;          // the generator's own marks serve
    uint32_t known_ = 0;  // chunks of clear_ worked out
    uint64_t clear_[kChunks];
};
