#pragma once
// The 56 actions a planning bot chooses from, and the state that turns an action into control
// bits. Actions 0..47 are combinations of up, down, left, right, fire and jump (bits 5..0 of
// the number, never up and down together); 48..52 select a weapon slot; 53 throws the ninja
// rope; 54 lets it out and 55 pulls it in.
#include <cstdint>

class Game;
class Worm;

using AiAction = int;

inline constexpr int kAiActionCount = 56;
inline constexpr int kAiMoveActions = 48;
inline constexpr int kAiSelectFirst = 48;  // 48..52: weapon slot 0..4
inline constexpr int kAiRopeThrow = 53;
inline constexpr int kAiRopeOut = 54;
inline constexpr int kAiRopeIn = 55;

// Control bits of Worm::controlStates.
inline constexpr uint32_t kAiUp = 1u << 0;
inline constexpr uint32_t kAiDown = 1u << 1;
inline constexpr uint32_t kAiLeft = 1u << 2;
inline constexpr uint32_t kAiRight = 1u << 3;
inline constexpr uint32_t kAiFire = 1u << 4;
inline constexpr uint32_t kAiChange = 1u << 5;
inline constexpr uint32_t kAiJump = 1u << 6;

inline bool AiActionFires(int action) { return action >= 0 && action < kAiMoveActions && (action & 2); }

struct ActionState {
    int lastAction = 0;
    int wantedWeapon = 0;  // slot 0..4
    int deadFrames = 0;
    bool facingOpponent = false;
    bool ropeOut = false;

    // The control bits for `action` by `worm`. While the worm is visible and not on the wanted
    // slot, only the weapon change towards it. Updates the state afterwards.
    uint32_t ActionToControls(int action, const Game& game, const Worm& worm);
};
