/*
 * Steers a worm by adjusting the control bits left from its previous frame. Each decision picks
 * the nearest other worm, compares its distance with the weapon's range, then sets fire, aim and
 * movement. Random toggles share one generator and the number of draws depends on the branches
 * taken, so moving a draw changes later decisions.
 */
#include "ai/DumbTovakAI.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ai/AiAction.h"
#include "game/Game.h"
#include "game/Math.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

constexpr int32_t kAimTolerance = 3072;

// Nearest other worm by squared pixel distance; the first found wins a tie.
Worm* NearestOther(const Game& game, const Worm& worm)
{
    Worm* best = nullptr;
    int64_t bestDist = std::numeric_limits<int64_t>::max();
    const int64_t x = worm.pos.x >> 16, y = worm.pos.y >> 16;
    for (const auto& w : game.worms) {
        if (!w || w.get() == &worm)
            continue;
        int64_t dx = (w->pos.x >> 16) - x, dy = (w->pos.y >> 16) - y;
        int64_t d = dx * dx + dy * dy;
        if (d < bestDist) {
            bestDist = d;
            best = w.get();
        }
    }
    return best;
}

}  // namespace

// A fuse of 1 to 499 gives a range from fuse and speed: fuse 100, variation 20 and speed 200 give
// 90 * 200 / 130 = 138. The product is taken in 64 bits before dividing.
int DumbTovakRange(const WeaponType& type)
{
    int range;
    if (type.timeToExplo >= 1 && type.timeToExplo <= 499)
        range = static_cast<int>((int64_t(type.timeToExplo) - type.timeToExploV / 2) * type.speed / 130);
    else
        range = type.speed - type.gravity / 10;
    return std::max(range, 90);
}

void DumbTovakAI::RandomToggle(uint32_t& controls, int bit, const AiParams& params)
{
    const uint32_t mask = 1u << bit;
    // The chance is about one in v: with v = 4, draws below 2^30 toggle the key. A v of 0 or 1
    // toggles it on every call.
    const int64_t v = (controls & mask) ? params.off[bit] : params.on[bit];
    const int64_t r = rand();
    if (v * r < (int64_t(1) << 32))
        controls ^= mask;
}

void DumbTovakAI::Process(Game& game, Worm& worm)
{
    Worm* target = NearestOther(game, worm);
    if (!target)
        return;
    const AiParams& params = game.common->aiparams;
    uint32_t c = worm.controlStates;

    const WormWeapon& slot = worm.weapons[std::clamp(worm.currentWeapon, 0, Worm::kSlots - 1)];
    const int range = slot.type ? DumbTovakRange(*slot.type) : 90;
    const int32_t dx = (target->pos.x >> 16) - (worm.pos.x >> 16);
    const int32_t dy = (target->pos.y >> 16) - (worm.pos.y >> 16);
    const int32_t dist = static_cast<int32_t>(VectorLength(dx, dy));

    if (dist >= range && worm.visible)
        c &= ~kAiFire;
    else
        RandomToggle(c, Worm::FireKey, params);
    RandomToggle(c, Worm::Jump, params);
    RandomToggle(c, Worm::Change, params);

    // Aim: the table direction closest to the unit vector at the target.
    const int32_t t = dist ? static_cast<int32_t>(int64_t(dx) * 65536 / dist) : 0;
    const int32_t f = dist ? static_cast<int32_t>(int64_t(dy) * 65536 / dist) : 0;
    int u = -1;
    for (int k = 1; k < 128; ++k) {
        // The first entry within tolerance on both axes ends the search. Very close targets can
        // match none: an offset of (1, 1) has whole distance 1, so both components become 65536.
        if (std::abs(sineTable[k][0] - t) <= kAimTolerance &&
            std::abs(sineTable[k][1] - f) <= kAimTolerance) {
            u = k;
            break;
        }
    }
    if (u < 0) {
        // The top four bits give a spread of 0 to 15, so a flat shot down to the left lands in
        // 12..27. At distance 0 both components are 0 and u is 12.
        const int spread = static_cast<int>(rand() >> 28);
        const bool left = t <= 0;
        const bool flatter = std::abs(f) < std::abs(t);
        if (f >= 0)
            u = flatter ? spread + (left ? 12 : 96) : (left ? 12 : 116);
        else if (std::abs(t) < std::abs(f))
            u = spread + (left ? 48 : 64);
        else
            u = flatter ? spread + (left ? 32 : 80) : (left ? 48 : 80);
    }

    if (c & kAiChange) {
        RandomToggle(c, Worm::Left, params);
        RandomToggle(c, Worm::Right, params);
        if (worm.ninjarope.out && worm.ninjarope.attached) {
            RandomToggle(c, Worm::Up, params);
            RandomToggle(c, Worm::Down, params);
        } else {
            c &= ~(kAiUp | kAiDown);
        }
    } else {
        c &= ~kAiRight;
        if (dist < range)
            c &= ~kAiLeft;
        else if (t <= 0)
            c |= kAiLeft;
        else
            c |= kAiRight;
        const int angle = worm.aimingAngle >> 16;
        bool up, down;
        if (worm.direction == 1) {
            if (u < 64)
                c |= kAiLeft;
            // Neither key is pressed within one direction of u, which keeps the aim from swinging
            // back and forth. Facing right with u = 100, Down is held up to angle 98 and released
            // at 99.
            up = u + 1 < angle;
            down = angle < u - 1;
        } else {
            if (u > 64)
                c |= kAiRight;
            up = angle < u - 1;
            down = u + 1 < angle;
        }
        c = up ? (c | kAiUp) : (c & ~kAiUp);
        c = down ? (c | kAiDown) : (c & ~kAiDown);
        // Adding the opposite key makes left plus right, the dig combination; this happens only
        // when react[RFUp] is nonzero, otherwise the worm jumps.
        if ((c & kAiLeft) && worm.react[Worm::RFLeft] > 0)
            c |= worm.react[Worm::RFUp] == 0 ? kAiJump : kAiRight;
        if ((c & kAiRight) && worm.react[Worm::RFRight] > 0)
            c |= worm.react[Worm::RFUp] == 0 ? kAiJump : kAiLeft;
    }
    worm.controlStates = c;
}
