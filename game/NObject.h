#pragma once

// Non-weapon objects: splinters, blood drops, dirt clods, shells, worm parts.
// Records live in the Game's `nobjects` pool.

#include <cstdint>

#include "game/WObject.h"
#include "tc/Common.h"

class Game;
struct NObjectType;
struct WeaponType;

struct NObject {
    uint8_t used = 0;
    int32_t x = 0, y = 0;    // 16.16
    int32_t vx = 0, vy = 0;  // 16.16 per frame
    const NObjectType* type = nullptr;
    int32_t timer = 0;
    int32_t owner = -1;      // worm index, -1 none
    int32_t frame = 0;       // sprite frame, or the pixel colour when the type has no sprite
    const WeaponType* weapon = nullptr;  // statistics reference, may be null
    uint8_t hitRecorded = 0;

    IVec2 Pos() const { return {x, y}; }
    IVec2 Vel() const { return {vx, vy}; }

    static NObject* Create(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos, int colour,
                           int owner, const WeaponType* weapon);
    // As Create, with the type's distribution added to the velocity first.
    static NObject* CreateScattered(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos,
                                    int colour, int owner, const WeaponType* weapon);
    // Launched along sine-table entry `angle` (0..127) at the type's speed on top of `baseVel`.
    static NObject* CreateDirected(const NObjectType& type, Game& game, int angle, IVec2 baseVel,
                                   IVec2 pos, int colour, int owner, const WeaponType* weapon);

    // What CreateScattered or CreateDirected leave behind when the pool is full and the next
    // creation takes the same slot before anything looks at it: their random draws and
    // statistics entries. In a loop of `n` creations from `i` on, OverwrittenRun is how many
    // of them (all but the last) a full pool overwrites so, 0 when it has room; the Skip...Run
    // functions make what `times` such creations leave, each after `drawsBefore` draws of the
    // loop's own.
    static int OverwrittenRun(const Game& game, int i, int n);
    static void SkipScatteredRun(const NObjectType& type, Game& game, int owner, const WeaponType* weapon,
                                 uint64_t times, uint32_t drawsBefore);
    static void SkipDirectedRun(const NObjectType& type, Game& game, int owner, const WeaponType* weapon,
                                uint64_t times, uint32_t drawsBefore);

    // CreateDirected in two steps: its random draws and statistics entry, then the object made
    // from them. Placing only the last of several recorded creations into a full pool leaves
    // what creating them one after another would.
    struct DirectedDraws {
        uint32_t speed, spreadX, spreadY, frame, timer;
    };
    static DirectedDraws DrawDirected(const NObjectType& type, Game& game, int owner, const WeaponType* weapon);
    // DrawDirected's draws from `draw`, in its order, without the statistics entry.
    template <class Draw>
    static DirectedDraws DirectedDrawsFrom(const NObjectType& type, Draw&& draw)
    {
        DirectedDraws d{};
        d.speed = draw();
        if (type.distribution != 0) {
            d.spreadX = draw();
            d.spreadY = draw();
        }
        if (type.startFrame >= 1)
            d.frame = draw();
        if (type.timeToExploV != 0)
            d.timer = draw();
        return d;
    }
    // How many draws that is.
    static int DirectedDrawCount(const NObjectType& type)
    {
        return 1 + (type.distribution != 0 ? 2 : 0) + (type.startFrame >= 1) + (type.timeToExploV != 0);
    }
    static NObject* PlaceDirected(const NObjectType& type, Game& game, const DirectedDraws& draws, int angle,
                                  IVec2 baseVel, IVec2 pos, int colour, int owner, const WeaponType* weapon);
    void Process(Game& game);
};
