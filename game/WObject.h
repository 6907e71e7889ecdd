#pragma once

// Weapon objects: the projectiles of a shot. Records live in the Game's `wobjects` pool; every
// random draw comes from the Game's Rand, in the order the code below makes them.

#include <cstdint>

#include "game/FiledCoord.h"

class Game;
struct WeaponType;

// A 16.16 (or whole-pixel, where noted) pair of coordinates.
struct IVec2 {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const IVec2&, const IVec2&) = default;
};

struct WObject {
    uint8_t used = 0;
    FiledCoord x, y;         // 16.16, written through the Game's wobjects pool
    int32_t vx = 0, vy = 0;  // 16.16 per frame
    const WeaponType* type = nullptr;
    int32_t owner = -1;  // worm index, -1 none
    int32_t frame = 0;   // animation frame, colour or direction index
    int32_t timer = 0;
    const WeaponType* weapon = nullptr;  // statistics reference
    uint8_t hitRecorded = 0;

    IVec2 Pos() const { return {x, y}; }
    IVec2 Vel() const { return {vx, vy}; }

    // Creates one object of `type`; `angle` is a whole sine-table index, `speed` a percentage of
    // the sine vector. Returns the slot it was written to.
    static WObject* Create(const WeaponType& type, Game& game, int angle, IVec2 baseVel, int speed, IVec2 pos,
                           int owner, const WeaponType* weapon);
    // One frame (several steps for shot type 4). May free this slot.
    void Process(Game& game);
    // Frees this slot and leaves the explosion, sound, splinters and dirt effect.
    void BlowUp(Game& game, int owner);
};

// Reload frames of a weapon under the match's `loadingTime` percentage; never 0.
int32_t WeaponLoadingTime(const WeaponType& type, int settingLoadingTime);
