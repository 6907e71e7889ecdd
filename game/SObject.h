#pragma once

// Explosions and other special effects. Creation does all the damage, pushing, digging and flying
// dirt; afterwards the record only animates. Records live in the Game's `sobjects` pool.

#include <cstdint>

class Game;
struct WeaponType;
struct WObject;

struct SObject {
    uint8_t used = 0;
    int32_t x = 0, y = 0;  // whole pixels: the explosion point minus 8 (drawing origin)
    int32_t type = 0;      // index into Common::sobjects
    int32_t frame = 0;
    int32_t timer = 0;

    // Explosion of sobject type `type` at pixel (x, y). `source` is the weapon object whose
    // hit flag it may set, or null. Out-of-range types create nothing.
    static void Create(int type, Game& game, int x, int y, int owner, const WeaponType* weapon,
                       WObject* source);
    void Process(Game& game);
};
