#pragma once
// Matches loaded with live objects for the object-pool tests and benchmarks: weapon objects,
// explosions, other objects and particles spread over the level by a seeded generator of their
// own, so the match's random draws stay the game's.
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "fs/FileSystem.h"
#include "game/BObject.h"
#include "game/Bonus.h"
#include "game/NObject.h"
#include "game/SObject.h"
#include "game/WObject.h"
#include "tests/game/GameTestCommon.h"

namespace gametest {

// The bundled TC, or null when the data folder does not have it.
inline std::shared_ptr<Common> LoadBundledTc()
{
    const std::string dir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";
    if (!std::ifstream(dir + "/tc.cfg"))
        return nullptr;
    auto c = std::make_shared<Common>();
    LoadTc(*c, NodeFromNativePath(dir));
    return c;
}

// How many live records each pool and the particle list should hold.
struct PoolLoad {
    size_t wobjects = kMaxWObjects;
    size_t sobjects = kMaxSObjects;
    size_t nobjects = kMaxNObjects;
    uint64_t particles = ~uint64_t(0);  // up to the capacity

    // `percent` of every pool and of the particle capacity.
    static PoolLoad Percent(const Game& g, int percent)
    {
        PoolLoad l;
        l.wobjects = kMaxWObjects * size_t(percent) / 100;
        l.sobjects = kMaxSObjects * size_t(percent) / 100;
        l.nobjects = kMaxNObjects * size_t(percent) / 100;
        l.particles = g.particleCapacity * uint64_t(percent) / 100;
        return l;
    }
};

// Tops the pools up to `load` with objects of every type in turn (weapon types from `next`),
// at positions and angles from `place`, drawn in an order of their own (not left to the order
// in which a compiler evaluates the arguments of a call). Weapon objects fly at their type's speed, explosions
// sit mid-animation, other objects are launched along a random angle.
inline void TopUpPools(Game& g, std::mt19937& place, const PoolLoad& load, size_t next = 0)
{
    const Common& c = *g.common;
    auto pos = [&] {
        return IVec2{int32_t(place() % uint32_t(g.level.width)) << 16,
                     int32_t(place() % uint32_t(g.level.height)) << 16};
    };
    // The draws one after another, in the order the recorded checksums were made with: a weapon
    // or other object's position before its angle, a particle's velocity before its position.
    for (size_t k = next; g.wobjects.count < load.wobjects && !g.wobjects.IsFull(); ++k) {
        const WeaponType& t = c.weapons[k % c.weapons.size()];
        const IVec2 at = pos();
        const int angle = int(place() % 128);
        WObject::Create(t, g, angle, IVec2{}, t.speed, at, int(k % 2), &t);
    }
    while (g.sobjects.count < load.sobjects && !g.sobjects.IsFull()) {
        SObject* s = g.sobjects.Allocate();
        s->type = int32_t(place() % c.sobjects.size());
        IVec2 p = pos();
        s->x = (p.x >> 16) - 8;
        s->y = (p.y >> 16) - 8;
        s->timer = std::max(1, c.sobjects[size_t(s->type)].animDelay);
    }
    for (size_t k = next; g.nobjects.count < load.nobjects && !g.nobjects.IsFull(); ++k) {
        const IVec2 at = pos();
        const int angle = int(place() % 128);
        NObject::CreateDirected(c.nobjects[k % c.nobjects.size()], g, angle, IVec2{}, at, 0, int(k % 2),
                                nullptr);
    }
    const uint64_t particles = std::min(load.particles, g.particleCapacity);
    while (g.particleCount < particles) {
        const int32_t vx = int32_t(place() % 0x20000) - 0x10000;
        BObject::Create(g, pos(), IVec2{vx, 0});
    }
}

// A started two-worm match with room for `particles` particles, run for 200 frames so that
// both worms are in the level.
inline std::unique_ptr<TestMatch> StartedMatch(std::shared_ptr<Common> common, int particles = 700,
                                               int width = 504, int height = 350)
{
    auto m = std::make_unique<TestMatch>(4919, width, height, std::move(common));
    Game& g = *m->game;
    m->settings->bloodParticleMax = particles;
    g.particleCapacity = uint64_t(particles);
    g.particles.assign(size_t(particles), BObject{});
    m->Run(0, 200);
    return m;
}

}  // namespace gametest
