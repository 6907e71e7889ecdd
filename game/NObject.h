#pragma once

// Non-weapon objects: splinters, blood drops, dirt clods, shells, worm parts.
// Records live in the Game's `nobjects` pool.

#include <cstdint>

#include "game/FiledCoord.h"
#include "game/Math.h"
#include "game/WObject.h"
#include "tc/Common.h"

class Game;
struct NObjectType;
struct WeaponType;

struct NObject {
    uint8_t used = 0;
    FiledCoord x, y;         // 16.16, written through the Game's nobjects pool
    int32_t vx = 0, vy = 0;  // 16.16 per frame
    const NObjectType* type = nullptr;
    int32_t timer = 0;
    int32_t owner = -1;                  // worm index, -1 none
    int32_t frame = 0;                   // sprite frame, or the pixel colour when the type has no sprite
    const WeaponType* weapon = nullptr;  // statistics reference, may be null
    uint8_t hitRecorded = 0;

    IVec2 Pos() const { return {x, y}; }
    IVec2 Vel() const { return {vx, vy}; }

    static NObject* Create(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos, int colour, int owner,
                           const WeaponType* weapon);
    // As Create, with the type's distribution added to the velocity first.
    static NObject* CreateScattered(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos, int colour,
                                    int owner, const WeaponType* weapon);
    // Launched along sine-table entry `angle` (0..127) at the type's speed on top of `baseVel`.
    static NObject* CreateDirected(const NObjectType& type, Game& game, int angle, IVec2 baseVel, IVec2 pos,
                                   int colour, int owner, const WeaponType* weapon);

    // A creation in two steps: its launch, which makes every random draw of the creation and
    // works out the new object from them, and Put, which writes the object into a slot with its
    // statistics entry. A launch draws from `rand`, the game's Rand or a stand-in of Draws.h
    // (to count its draws or to hand it recorded ones). How many draws it makes may depend on
    // the type, never on the values drawn.
    struct Launch {
        IVec2 pos, vel;
        int32_t frame = 0, timer = 0;
    };
    template <class R>
    static Launch Launched(const NObjectType& type, R& rand, IVec2 vel, IVec2 pos, int colour);
    template <class R>
    static Launch Scattered(const NObjectType& type, R& rand, IVec2 vel, IVec2 pos, int colour);
    template <class R>
    static Launch Directed(const NObjectType& type, R& rand, int angle, IVec2 baseVel, IVec2 pos, int colour);
    static NObject* Put(const NObjectType& type, Game& game, const Launch& launch, int owner,
                        const WeaponType* weapon);

    // Whether creations into a full pool that the next one overwrites before anything sees them
    // make only their draws and statistics entries (CreateNObjects, ExplosionHelpers.h). On by
    // default; off, each is made in full, the plain way that tests compare with.
    static bool SkipsOverwritten();
    static void AllowSkippingOverwritten(bool allowed);

    void Process(Game& game);
};

template <class R>
NObject::Launch NObject::Launched(const NObjectType& type, R& rand, IVec2 vel, IVec2 pos, int colour)
{
    Launch l{pos, vel};
    if (type.startFrame < 1)
        l.frame = colour != 0 ? colour : type.colorBullets;
    else
        l.frame = static_cast<int32_t>(rand.Next(static_cast<uint32_t>(type.numFrames + 1)));
    l.timer = type.timeToExplo;
    if (type.timeToExploV != 0)
        l.timer -= static_cast<int32_t>(rand.Next(static_cast<uint32_t>(type.timeToExploV)));
    return l;
}

template <class R>
NObject::Launch NObject::Scattered(const NObjectType& type, R& rand, IVec2 vel, IVec2 pos, int colour)
{
    if (int32_t d = type.distribution; d != 0) {
        vel.x += d - static_cast<int32_t>(rand.Next(static_cast<uint32_t>(2 * d)));
        vel.y += d - static_cast<int32_t>(rand.Next(static_cast<uint32_t>(2 * d)));
    }
    return Launched(type, rand, vel, pos, colour);
}

template <class R>
NObject::Launch NObject::Directed(const NObjectType& type, R& rand, int angle, IVec2 baseVel, IVec2 pos,
                                  int colour)
{
    const int32_t s = type.speed - static_cast<int32_t>((int64_t(type.speedV) * int64_t(rand())) >> 32);
    const int32_t* dir = sineTable[angle & 127];
    IVec2 vel{baseVel.x + dir[0] * s / 100, baseVel.y + dir[1] * s / 100};
    if (int32_t d = type.distribution; d != 0) {
        vel.x += static_cast<int32_t>(rand.Next(static_cast<uint32_t>(2 * d))) - d;
        vel.y += static_cast<int32_t>(rand.Next(static_cast<uint32_t>(2 * d))) - d;
    }
    Launch l = Launched(type, rand, vel, pos, colour);
    l.pos = IVec2{pos.x + vel.x, pos.y + vel.y};
    return l;
}
