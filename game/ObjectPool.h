#pragma once
// Fixed-size pools of game objects with a free bitmask. Every record's first member is the byte
// `used`; the extra slot at the end is a sentinel that is always used, so scans stop there.
#include <bit>
#include <cstddef>
#include <cstdint>

template <class T, size_t N> struct ObjectPool {
    static constexpr size_t capacity = N;
    static constexpr size_t maskWords = (N + 31) / 32;

    T slots[N + 1];
    uint32_t freeMask[maskWords == 0 ? 1 : maskWords];
    uint64_t count;

    ObjectPool() { Clear(); }

    // Every slot free and reset to a default record; the sentinel used.
    void Clear()
    {
        for (size_t i = 0; i < N + 1; ++i)
            slots[i] = T{};
        for (auto& w : freeMask)
            w = 0;
        for (size_t i = 0; i < N; ++i)
            freeMask[i / 32] |= 1u << (i % 32);
        for (size_t i = 0; i < N; ++i)
            slots[i].used = 0;
        slots[N].used = 1;
        count = 0;
    }

    // The lowest free slot, marked used; a full pool hands out slot N-1 again (its previous
    // object is overwritten, count and mask stay). Null only for a pool of capacity 0.
    T* Allocate()
    {
        if constexpr (N == 0) {
            return nullptr;
        } else {
            if (count == N) {
                slots[N - 1].used = 1;
                return &slots[N - 1];
            }
            for (size_t w = 0; w < maskWords; ++w) {
                if (freeMask[w]) {
                    unsigned b = static_cast<unsigned>(std::countr_zero(freeMask[w]));
                    freeMask[w] &= ~(1u << b);
                    ++count;
                    T* s = &slots[w * 32 + b];
                    s->used = 1;
                    return s;
                }
            }
            return nullptr;  // unreachable while count and mask agree
        }
    }

    // Frees a used slot; a free slot or the sentinel is left alone.
    void Free(size_t index)
    {
        if (index >= N || !slots[index].used)
            return;
        slots[index].used = 0;
        freeMask[index / 32] |= 1u << (index % 32);
        --count;
    }
    void Free(const T* object) { Free(IndexOf(object)); }

    size_t IndexOf(const T* object) const { return static_cast<size_t>(object - slots); }
    bool IsFull() const { return count == N; }

    // Visits the used slots in increasing order. The pass steps past a slot before calling
    // `f`, so an object created by `f` in a higher slot is visited in the same pass, one in a
    // lower slot is not, and `f` may free the slot it was given.
    template <class F> void ForEachUsed(F&& f)
    {
        T* p = slots;
        for (;;) {
            while (!p->used)
                ++p;
            if (p == &slots[N])
                return;
            T* current = p++;
            f(*current);
        }
    }
    template <class F> void ForEachUsed(F&& f) const
    {
        for (size_t i = 0; i < N; ++i)
            if (slots[i].used)
                f(slots[i]);
    }

    // Process(game) of every used slot, in the order of ForEachUsed.
    template <class G> void ProcessAll(G& game)
    {
        ForEachUsed([&](T& object) { object.Process(game); });
    }
};
