#pragma once
// A digest of every piece of match state, for comparing two games field by field: the binary
// record (settings, counters, generator, worms, views, level) plus the pools, the particles and
// the mode state, which the record does not carry.
#include <cstdint>
#include <vector>

#include "game/Game.h"
#include "game/Viewport.h"
#include "tc/Common.h"

namespace gametest {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Add(uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    // Type references by their index in the TC, so that two games over two copies of a TC
    // compare equal.
    template <class T> void AddType(const T* type) { Add(type ? uint64_t(uint32_t(type->index)) : ~0ull); }
    void AddBytes(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes) {
            h ^= b;
            h *= 1099511628211ull;
        }
    }
};

template <class Pool, class F> void AddPool(Digest& d, const Pool& pool, F&& fields)
{
    d.Add(pool.count);
    for (uint32_t w : pool.freeMask)
        d.Add(w);
    for (const auto& s : pool.slots) {
        d.Add(s.used);
        fields(s);
    }
}

inline uint64_t StateDigest(const Game& g)
{
    Digest d;
    d.AddBytes(g.SaveState());
    for (int32_t v : g.zone)
        d.Add(uint64_t(uint32_t(v)));
    for (int32_t v :
         {g.zoneHolder, g.zoneCandidate, g.zoneHoldCounter, g.zoneTimer, g.zoneWidth, g.zoneHeight})
        d.Add(uint64_t(uint32_t(v)));
    AddPool(d, g.bonuses, [&](const BonusObject& o) {
        for (int32_t v : {o.x, o.y, o.vy, o.kind, o.timer, o.weapon})
            d.Add(uint64_t(uint32_t(v)));
    });
    AddPool(d, g.wobjects, [&](const WObject& o) {
        for (int32_t v : {int32_t(o.x), int32_t(o.y), o.vx, o.vy, o.owner, o.frame, o.timer})
            d.Add(uint64_t(uint32_t(v)));
        d.AddType(o.type);
        d.AddType(o.weapon);
        d.Add(o.hitRecorded);
    });
    AddPool(d, g.sobjects, [&](const SObject& o) {
        for (int32_t v : {o.x, o.y, o.type, o.frame, o.timer})
            d.Add(uint64_t(uint32_t(v)));
    });
    AddPool(d, g.nobjects, [&](const NObject& o) {
        for (int32_t v : {int32_t(o.x), int32_t(o.y), o.vx, o.vy, o.timer, o.owner, o.frame})
            d.Add(uint64_t(uint32_t(v)));
        d.AddType(o.type);
        d.AddType(o.weapon);
        d.Add(o.hitRecorded);
    });
    d.Add(g.particleCount);
    for (uint64_t i = 0; i < g.particleCount; ++i) {
        const BObject& p = g.particles[i];
        for (int32_t v : {p.x, p.y, p.vx, p.vy, p.colour})
            d.Add(uint64_t(uint32_t(v)));
    }
    d.AddBytes(g.level.materials);
    for (const auto& v : g.viewports)
        d.Add(v->rand.last);
    return d.h;
}

}  // namespace gametest
