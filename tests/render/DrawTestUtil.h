#pragma once
// A palette of 256 distinct colours, so every drawn pixel maps back to one palette index.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "render/Bitmap.h"

inline const uint32_t* TestColours()
{
    static uint32_t colours[256];
    static bool init = false;
    if (!init) {
        for (int i = 0; i < 256; ++i)
            colours[i] =
                0xFF000000u | static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(255 - i) << 8 | 0x5Au;
        init = true;
    }
    return colours;
}

// Palette index of a pixel, -1 for an untouched (zero) pixel, -2 for a colour not in the palette.
inline int IndexAt(const Bitmap& b, int x, int y)
{
    uint32_t p = b.At(x, y);
    if (p == 0)
        return -1;
    int i = (p >> 16) & 0xFF;
    return TestColours()[i] == p ? i : -2;
}

// A bitmap of w x h with the test palette and zero pixels.
inline Bitmap TestBitmap(int w, int h)
{
    Bitmap b(w, h);
    b.colours = TestColours();
    return b;
}

// The index image, row by row.
inline std::vector<int> IndexImage(const Bitmap& b)
{
    std::vector<int> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            out.push_back(IndexAt(b, x, y));
    return out;
}

using PointSet = std::set<std::pair<int, int>>;

// The positions of every drawn pixel.
inline PointSet DrawnPoints(const Bitmap& b)
{
    PointSet s;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.At(x, y) != 0)
                s.insert({x, y});
    return s;
}
