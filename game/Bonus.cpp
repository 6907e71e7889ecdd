/*
 * Moves a bonus box down under gravity, bounces it, and explodes it when its timer runs out.
 */
#include "game/Bonus.h"

#include "game/ExplosionHelpers.h"
#include "game/Game.h"
#include "game/SObject.h"
#include "tc/Common.h"

using namespace objdetail;

void BonusObject::Process(Game& game)
{
    const Common& common = *game.common;
    const Level& level = game.level;

    y += vy;
    int px = x >> 16;
    if (level.Inside(px, (y >> 16) + 1) && (level.Mat(px, (y >> 16) + 1) & MaterialBackground))
        vy += common.C(Constant::BonusGravity);

    // Only a look ahead: y stays as it is and a bounce changes just vy.
    int32_t ny = y + vy;
    if (ny < 0 || (ny >> 16) >= level.height - 1 || Solid(level, px, ny >> 16)) {
        int div = common.C(Constant::BonusBounceDiv);
        int32_t d = div != 0 ? vy * common.C(Constant::BonusBounceMul) / div : 0;
        vy = -d;
        // Below 100, about 0.0015 pixels a frame, the box stops bouncing.
        if (Abs(d) < 100)
            vy = 0;
    }

    if (--timer <= 0) {
        // Freed before its explosion is made, so the explosion cannot set it off a second time.
        int sobj = common.bonusSObjects[kind & 1];
        // Read before Free gives the record back to the pool.
        int bx = x >> 16, by = y >> 16;
        game.bonuses.Free(this);
        SObject::Create(sobj, game, bx, by, 0, nullptr, nullptr);
    }
}
