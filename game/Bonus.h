#pragma once

// Bonus boxes: weapon (kind 0) and health (kind 1). Records live in the Game's `bonuses` pool.

#include <cstdint>

class Game;

struct BonusObject {
    uint8_t used = 0;
    int32_t x = 0, y = 0;  // 16.16
    int32_t vy = 0;
    int32_t kind = 0;  // 0 weapon, 1 health
    int32_t timer = 0;
    int32_t weapon = 0;  // TC weapon index of a weapon bonus

    void Process(Game& game);
};
