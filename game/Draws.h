#pragma once
// Stand-ins for the game's Rand in code written over any source of draws (an object's launch,
// NObject.h): the same two calls, operator() for a raw draw and Next(n).
#include <cstdint>

// Counts the draws asked of it; every draw is 0.
struct DrawCounter {
    uint64_t count = 0;

    uint32_t operator()()
    {
        ++count;
        return 0;
    }
    uint32_t Next(uint32_t) { return (*this)(); }
};

// Hands out draws made before, in order.
struct RecordedDraws {
    const uint32_t* next;

    uint32_t operator()() { return *next++; }
    uint32_t Next(uint32_t n) { return static_cast<uint32_t>((uint64_t(n) * (*this)()) >> 32); }
};

// How many draws `code(source)` makes; `code` must do nothing but draw and compute.
template <class Code> uint64_t DrawsOf(Code&& code)
{
    DrawCounter counter;
    code(counter);
    return counter.count;
}
