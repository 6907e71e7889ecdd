/*
 * Adds blood particles to the game's list and moves them frame by frame until they leave the level
 * or stain what they hit.
 */
#include "game/BObject.h"

#include "game/Game.h"
#include "tc/Common.h"

void BObject::Create(Game& game, IVec2 pos, IVec2 vel)
{
    const Common& common = *game.common;
    BObject* p = game.AllocateParticle();
    // Drawn before the null check, so the random sequence advances equally whether or not a
    // particle was allocated.
    int32_t colour =
        common.C(Constant::FirstBloodColour) +
        static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(common.C(Constant::NumBloodColours))));
    if (!p)
        return;
    p->x = pos.x;
    p->y = pos.y;
    p->vx = vel.x;
    p->vy = vel.y;
    p->colour = colour;
}

bool BObject::Process(Game& game)
{
    const Common& common = *game.common;
    Level& level = game.level;

    x += vx;
    y += vy;
    int px = x >> 16, py = y >> 16;
    if (!level.Inside(px, py))
        return false;

    uint8_t c = level.Pixel(px, py);
    uint8_t m = level.Mat(px, py);
    if (m & MaterialBackground)
        vy += common.C(Constant::BObjGravity);

    int base;
    if (c == 1 || c == 2 || (c >= 77 && c <= 79))
        base = 77;
    else if (m & MaterialDirtMask)
        base = 82;
    else if (m & MaterialRock)
        base = 85;
    else
        return true;

    // Scales the draw to 0, 1 or 2: with base 77, a draw of 2^31 gives 78.
    uint32_t r = game.rand();
    level.SetPixel(px, py, static_cast<uint8_t>(base + static_cast<int>((uint64_t(r) * 3) >> 32)), common);
    return false;
}
