/*
 * Turns one action number into the control bits of a frame and keeps the state that outlives it. A
 * pending weapon change takes precedence over the action. The state is refreshed last, from
 * positions before the frame runs, so deadFrames counts calls.
 */
#include "ai/AiAction.h"

#include "ai/AiMath.h"
#include "game/Game.h"
#include "game/Worm.h"

uint32_t ActionState::ActionToControls(int action, const Game& game, const Worm& worm)
{
    uint32_t controls = 0;
    if (worm.visible && worm.currentWeapon != wantedWeapon) {
        // The slots form a ring of five and the shorter way round is taken: from slot 4 to 0, (0 -
        // 4 + 7) % 5 is 3, giving Right; from 0 to 4 it is 1, giving Left.
        int k = ((wantedWeapon - worm.currentWeapon + 7) % Worm::kSlots + Worm::kSlots) % Worm::kSlots;
        controls = kAiChange;
        if (k >= 3)
            controls |= kAiRight;
        else if (k < 2)
            controls |= kAiLeft;
    } else if (action >= 0 && action < kAiMoveActions) {
        if (action & 32)
            controls |= kAiUp;
        if (action & 16)
            controls |= kAiDown;
        if (action & 8)
            controls |= kAiLeft;
        if (action & 4)
            controls |= kAiRight;
        if (action & 2)
            controls |= kAiFire;
        if (action & 1)
            controls |= kAiJump;
    } else if (action >= kAiSelectFirst && action < kAiSelectFirst + Worm::kSlots) {
        int slot = action - kAiSelectFirst;
        if (slot != wantedWeapon) {
            wantedWeapon = slot;
            controls = kAiChange;
        }
    } else if (action == kAiRopeThrow) {
        controls = kAiChange | kAiJump;
    } else if (action == kAiRopeOut) {
        controls = kAiChange | kAiDown;
    } else if (action == kAiRopeIn) {
        controls = kAiChange | kAiUp;
    }

    // Recorded even when a weapon change replaced the action's own controls.
    lastAction = action;
    deadFrames = (worm.visible || worm.ready) ? 0 : deadFrames + 1;
    const Worm* opponent = ai::OpponentOf(game, worm);
    facingOpponent = opponent && ((worm.pos.x < opponent->pos.x) == (worm.direction != 0));
    ropeOut = worm.ninjarope.out;
    return controls;
}
