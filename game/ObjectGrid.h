#pragma once
// Slots of an object pool filed by position, so that the objects near a point are found without
// looking at every slot. IndexedPool (IndexedPool.h) keeps one for its records.
//
// A cell is 16x16 pixels (bits 20..24 of each 16.16 coordinate); cells 32 apart share a bucket,
// so the table has one size for every level, holds only slot numbers and is copied with the
// pool. Buckets are candidates: callers test their exact condition on the records themselves
// and visit them in slot order, so results are those of a scan over every slot.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

template <size_t N> struct ObjectGrid {
    static constexpr int kCellShift = 20;  // 16.16 to 16-pixel cells
    static constexpr int64_t kSide = 32;
    static constexpr size_t kBuckets = size_t(kSide * kSide);
    static constexpr uint16_t kNone = 0xffff;
    static_assert(N < kNone, "slot numbers are 16-bit");

    // Slots as a bitmask, word w bit b for slot 32w + b; bit w of `words` is set where word w
    // may be non-zero.
    static constexpr size_t kSetWords = N == 0 ? 1 : (N + 31) / 32;
    static_assert(kSetWords <= 64, "a set's words are summed up in 64 bits");
    struct SlotSet {
        uint32_t bits[kSetWords];
        uint64_t words = 0;
    };

    uint16_t head[kBuckets];
    uint16_t next[N == 0 ? 1 : N];
    uint16_t prev[N == 0 ? 1 : N];
    uint16_t bucketOf[N == 0 ? 1 : N];

    ObjectGrid() { Clear(); }

    // Nothing filed.
    void Clear()
    {
        for (auto& h : head)
            h = kNone;
        for (size_t i = 0; i < std::size(bucketOf); ++i) {
            bucketOf[i] = kNone;
            next[i] = prev[i] = kNone;
        }
    }

    // Files slot `index` under (x, y), taking it from where it was filed before.
    void File(size_t index, int32_t x, int32_t y)
    {
        const uint16_t b = BucketAt(x, y);
        if (bucketOf[index] == b)
            return;
        if (bucketOf[index] != kNone)
            Unlink(index);
        Link(index, b);
    }

    // Takes slot `index` out of the grid; nothing when it is not filed.
    void Remove(size_t index)
    {
        if (index < N && bucketOf[index] != kNone)
            Unlink(index);
    }

    // Every used record of `slots` filed under its position, no free one filed, and the lists
    // sound.
    template <class T> bool Matches(const T* slots) const
    {
        size_t filed = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            uint16_t before = kNone;
            for (uint16_t i = head[b]; i != kNone; i = next[i]) {
                if (i >= N || !slots[i].used || bucketOf[i] != b || prev[i] != before || ++filed > N)
                    return false;
                before = i;
            }
        }
        size_t used = 0;
        for (size_t i = 0; i < N; ++i) {
            if (slots[i].used) {
                ++used;
                if (bucketOf[i] != BucketAt(slots[i].x, slots[i].y))
                    return false;
            } else if (bucketOf[i] != kNone) {
                return false;
            }
        }
        return used == filed;
    }

    // The cell (before folding) of a 16.16 coordinate, and of a whole pixel.
    static int64_t Cell(int32_t coordinate) { return int64_t(coordinate >> kCellShift); }
    static int64_t PixelCell(int64_t pixel) { return pixel >> (kCellShift - 16); }

    // Adds to `set` the slots filed in the cells cx1..cx2 by cy1..cy2 (inclusive; a span of 32
    // or more cells covers every bucket of that axis once).
    void Collect(int64_t cx1, int64_t cx2, int64_t cy1, int64_t cy2, SlotSet& set) const
    {
        if (cx2 < cx1 || cy2 < cy1)
            return;
        if (cx2 - cx1 >= kSide - 1) {
            cx1 = 0;
            cx2 = kSide - 1;
        }
        if (cy2 - cy1 >= kSide - 1) {
            cy1 = 0;
            cy2 = kSide - 1;
        }
        for (int64_t cy = cy1; cy <= cy2; ++cy) {
            const size_t row = size_t(cy & (kSide - 1)) * size_t(kSide);
            for (int64_t cx = cx1; cx <= cx2; ++cx)
                for (uint16_t i = head[row + size_t(cx & (kSide - 1))]; i != kNone; i = next[i]) {
                    set.bits[i >> 5] |= 1u << (i & 31);
                    set.words |= uint64_t(1) << (i >> 5);
                }
        }
    }

    // Slots that may lie within `reach` (16.16) of (x, y) on both axes, the coordinate
    // differences taken as 32-bit values that wrap. `reach` is below one cell.
    SlotSet Near(int32_t x, int32_t y, uint32_t reach) const
    {
        SlotSet set{};
        auto span = [reach](int32_t c, int64_t& lo, int64_t& hi) {
            const uint32_t a = uint32_t(c) - reach, b = uint32_t(c) + reach;
            lo = int64_t(a >> kCellShift);
            hi = lo + int64_t(((b >> kCellShift) - (a >> kCellShift)) & (uint32_t(-1) >> kCellShift));
        };
        int64_t x1, x2, y1, y2;
        span(x, x1, x2);
        span(y, y1, y2);
        Collect(x1, x2, y1, y2, set);
        return set;
    }

    // Slots that may lie at whole pixels px1..px2 by py1..py2 (inclusive).
    SlotSet InPixels(int64_t px1, int64_t px2, int64_t py1, int64_t py2) const
    {
        SlotSet set{};
        if (px1 <= px2 && py1 <= py2)
            Collect(PixelCell(px1), PixelCell(px2), PixelCell(py1), PixelCell(py2), set);
        return set;
    }

    // Takes the lowest slot out of `set`; false when it is empty.
    static bool PopLowest(SlotSet& set, size_t& slot)
    {
        while (set.words) {
            const size_t w = size_t(std::countr_zero(set.words));
            if (set.bits[w]) {
                const unsigned b = unsigned(std::countr_zero(set.bits[w]));
                set.bits[w] &= set.bits[w] - 1;
                slot = w * 32 + b;
                return true;
            }
            set.words &= set.words - 1;
        }
        return false;
    }

    // Drops every slot up to and including `slot` from `set`.
    static void DropThrough(SlotSet& set, size_t slot)
    {
        const size_t word = slot >> 5;
        for (size_t w = 0; w < word && w < std::size(set.bits); ++w)
            set.bits[w] = 0;
        set.words &= word >= 64 ? 0 : ~uint64_t(0) << word;
        if (word < std::size(set.bits))
            set.bits[word] &= (slot & 31) == 31 ? 0u : ~0u << ((slot & 31) + 1);
    }

private:
    static uint16_t BucketAt(int32_t x, int32_t y)
    {
        return uint16_t((Cell(y) & (kSide - 1)) * kSide + (Cell(x) & (kSide - 1)));
    }

    void Link(size_t index, uint16_t b)
    {
        const uint16_t i = uint16_t(index);
        bucketOf[i] = b;
        prev[i] = kNone;
        next[i] = head[b];
        if (head[b] != kNone)
            prev[head[b]] = i;
        head[b] = i;
    }

    void Unlink(size_t index)
    {
        const uint16_t i = uint16_t(index);
        if (prev[i] != kNone)
            next[prev[i]] = next[i];
        else
            head[bucketOf[i]] = next[i];
        if (next[i] != kNone)
            prev[next[i]] = prev[i];
        bucketOf[i] = kNone;
        next[i] = prev[i] = kNone;
    }
};
