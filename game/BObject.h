#pragma once

// Pixel particles (falling blood). They live in the Game's `particles` list, not a pool.

#include <cstdint>

#include "game/WObject.h"

class Game;

struct BObject {
    int32_t x = 0, y = 0;    // 16.16
    int32_t vx = 0, vy = 0;  // 16.16 per frame
    int32_t colour = 0;

    // Appends a particle (a full list overwrites its last entry).
    static void Create(Game& game, IVec2 pos, IVec2 vel);
    // One frame; false when the particle is gone (left the level or landed).
    bool Process(Game& game);
};
