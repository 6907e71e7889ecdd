/*
 * Sets one worm's controls from its fixed base controls, correcting aim, facing and fire. It acts
 * on the first other worm in the game and leaves the controls untouched when there is none.
 */
#include "ai/SimpleAI.h"

#include <cstdlib>

#include "ai/AiAction.h"
#include "ai/AiMath.h"
#include "game/Game.h"
#include "game/Worm.h"

namespace {

constexpr int32_t kAimSlack = 4 << 16;  // pi / 16

const Worm* OtherIndex(const Game& game, const Worm& worm)
{
    for (const auto& w : game.worms)
        if (w && w.get() != &worm && w->index != worm.index)
            return w.get();
    return nullptr;
}

}  // namespace

void SimpleAI::Process(Game& game, Worm& worm)
{
    const Worm* target = OtherIndex(game, worm);
    if (!target)
        return;
    if (!worm.visible) {
        worm.controlStates |= kAiFire;
        return;
    }
    const int64_t dx = int64_t(target->pos.x) - worm.pos.x;
    const int64_t dy = int64_t(target->pos.y) - worm.pos.y;
    const int32_t d = ai::WrapAngle(int64_t(ai::AimElevation(worm.aimingAngle)) - ai::ElevationTo(dx, dy));

    bool clear = false;
    // The line is tested only once the aim is within the slack; otherwise clear stays false.
    if (std::abs(d) <= kAimSlack)
        clear = ai::LineObstruction(game, worm.pos.x >> 16, worm.pos.y >> 16, target->pos.x >> 16,
                                    target->pos.y >> 16, 3) <= 3;

    uint32_t c = baseControls;
    c = d < -kAimSlack ? (c | kAiDown) : (c & ~kAiDown);
    c = d > kAimSlack ? (c | kAiUp) : (c & ~kAiUp);
    c &= ~(kAiFire | kAiChange);
    // Fire held in the base controls continues even without a clear line. Facing is corrected only
    // while firing: direction 0 is left, so a target to the right then presses right and releases
    // left.
    if (clear || (baseControls & kAiFire)) {
        c |= kAiFire;
        if (target->pos.x < worm.pos.x && worm.direction != 0)
            c = (c | kAiLeft) & ~kAiRight;
        else if (target->pos.x > worm.pos.x && worm.direction == 0)
            c = (c | kAiRight) & ~kAiLeft;
    }
    worm.controlStates = c;
}
