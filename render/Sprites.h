#pragma once
// Sprite views of the TC's sprite sets.
#include "render/Bitmap.h"
#include "tc/Common.h"

// Sprite `index` of a set; an empty sprite (nothing drawn) when the index is outside the set.
inline Sprite SpriteOf(const SpriteSet& set, int index)
{
    if (index < 0 || index >= set.count ||
        static_cast<size_t>(index + 1) * set.spriteSize > set.pixels.size())
        return {};
    return {set.Sprite(index), set.width, set.height, set.width};
}
