/*
 * Moves a player's camera once per frame. Process recomputes the limits from the level and the
 * view, picks a target from the state of the followed worm, and ends with shake and clamping, a
 * step the spectator's camera shares.
 */
#include "game/Viewport.h"

#include <algorithm>

#include "game/Game.h"
#include "game/Worm.h"

Viewport::Viewport(ViewRect r, int32_t worm) : wormIdx(worm), rect(r) {}

std::shared_ptr<Viewport> Viewport::Clone() const { return std::make_shared<Viewport>(*this); }

void Viewport::RaiseShake(int32_t amount)
{
    // Taking the maximum means a weaker shake cannot cut a stronger one short.
    shake = std::max(shake, static_cast<int32_t>(static_cast<uint32_t>(amount) << 16));
}

void Viewport::ApplyShakeAndClamp()
{
    int32_t a = shake >> 16;
    if (a > 0) {
        // Scales each draw to the range -a to a - 1: with a = 3 the offset runs from -3 to 2.
        // Shake below one whole pixel draws no random numbers.
        uint64_t span = 2u * static_cast<uint64_t>(a);
        x += static_cast<int32_t>((rand() * span) >> 32) - a;
        y += static_cast<int32_t>((rand() * span) >> 32) - a;
    }
    // The upper limit is applied last, so a level smaller than the view, with a negative maxX,
    // puts x at maxX.
    x = std::min(std::max(x, 0), maxX);
    y = std::min(std::max(y, 0), maxY);
}

namespace {

int32_t StepToward(int32_t from, int32_t to) { return from < to ? from + 1 : (from > to ? from - 1 : from); }

}  // namespace

void Viewport::Process(Game& game)
{
    maxX = game.level.width - rect.Width();
    maxY = game.level.height - rect.Height();
    if (wormIdx >= 0 && static_cast<size_t>(wormIdx) < game.worms.size() && game.worms[wormIdx]) {
        const Worm& w = *game.worms[wormIdx];
        int32_t wx = (w.pos.x >> 16) - centerX, wy = (w.pos.y >> 16) - centerY;
        if (w.killedTimer <= 0) {
            if (w.visible) {
                if (w.steerableCount > 0) {
                    x = w.steerableSumX / w.steerableCount - centerX;
                    y = w.steerableSumY / w.steerableCount - centerY;
                } else {
                    x = wx;
                    y = wy;
                }
            } else {
                // Glides up to four pixels per axis each frame instead of jumping to the hidden
                // worm.
                for (int i = 0; i < 4; ++i) {
                    x = StepToward(x, wx);
                    y = StepToward(y, wy);
                }
            }
        } else if (w.health <= 0) {
            // While killedTimer runs but health is above zero, neither branch applies and the
            // camera holds still.
            x = wx;
            y = wy;
            if (w.killedTimer == Worm::kStartKilledTimer)
                bannerY = -8;
        }
    }
    ApplyShakeAndClamp();
}
