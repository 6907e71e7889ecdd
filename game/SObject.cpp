#include "game/SObject.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <vector>

#include "config/Settings.h"
#include "game/Bonus.h"
#include "game/ExplosionHelpers.h"
#include "game/Game.h"
#include "game/Kernels.h"
#include "game/NObject.h"
#include "game/Rules.h"
#include "game/Stats.h"
#include "game/Viewport.h"
#include "game/WObject.h"
#include "game/Worm.h"
#include "tc/Common.h"

using namespace objdetail;

namespace {

// Push of an object by an explosion at (x, y) with range r and strength g.
template <class O> void PushObject(O& o, int x, int y, int r, int32_t g)
{
    int dx = (o.x >> 16) - x, dy = (o.y >> 16) - y;
    int l = r - Abs(dx), u = r - Abs(dy);
    if (l > 0) {
        if (dx > 0)
            o.vx += g * l;
        else if (dx < 0)
            o.vx -= g * l;
    }
    if (u > 0) {
        if (dy > 0)
            o.vy += g * u;
        else if (dy < 0)
            o.vy -= g * u;
    }
}

// std::popcount without the instruction is a library call.
uint64_t BitCount(uint64_t v)
{
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return (v * 0x0101010101010101u) >> 56;
}

// Flying dirt from the square x-m..x+m by y-m..y+m: in row order, each dirt pixel sends a clod
// with one draw in eight. Creating objects leaves the level alone, so the dirt pixels are picked
// out first, 64 at a time. Into a full pool every clod but the last overwrites the one before
// unseen, so only the draws and statistics entries of those are made, read ahead in blocks,
// and the last one is placed after the scan.
void FlyingDirt(Game& game, const NObjectType& type, int x, int y, int m, int owner, const WeaponType* weapon)
{
    Level& level = game.level;
    const int x1 = std::max(0, x - m), x2 = std::min(level.width, x + m + 1);
    const int y1 = std::max(0, y - m), y2 = std::min(level.height, y + m + 1);
    if (x1 >= x2 || y1 >= y2)
        return;
    const size_t chunks = size_t(x2 - x1 + 63) / 64, count = chunks * size_t(y2 - y1);
    // Each chunk's dirt pixels and how many.
    uint64_t local[2 * (kTcMaxDetectRange + 1)];
    uint8_t localCounts[std::size(local)];
    std::vector<uint64_t> large;
    std::vector<uint8_t> largeCounts;
    uint64_t* masks = local;
    uint8_t* counts = localCounts;
    if (count > std::size(local)) {
        large.resize(count);
        largeCounts.resize(count);
        masks = large.data();
        counts = largeCounts.data();
    }
    uint64_t left = 0;
    const kernels::Set& kernel = kernels::Active();
    const uint8_t* const materialsEnd = level.materials.data() + level.materials.size();
    for (size_t i = 0; i < count; ++i) {
        const int py = y1 + int(i / chunks), cx = x1 + int(i % chunks) * 64;
        const uint8_t* const at = level.materials.data() + size_t(py) * size_t(level.width) + size_t(cx);
        masks[i] =
            kernel.dirtBits(at, std::min(64, x2 - cx), int(std::min<ptrdiff_t>(64, materialsEnd - at)));
        counts[i] = uint8_t(BitCount(masks[i]));
        left += counts[i];
    }
    auto pixelOf = [&](size_t i, uint64_t bits) {
        return IVec2{x1 + int(i % chunks) * 64 + std::countr_zero(bits), y1 + int(i / chunks)};
    };
    constexpr uint32_t kNoClod = Rand::kSmallMask;  // a draw with any of these bits sends none
    // A clod from pixel p: its angle, then its creation's draws.
    auto clod = [&](auto& rand, IVec2 p) {
        const uint32_t u = rand();
        return NObject::Directed(type, rand, static_cast<int>(u >> 25), IVec2{}, IVec2{p.x << 16, p.y << 16},
                                 level.Pixel(p.x, p.y));
    };

    // Clod by clod while the pool has room; what is left of the chunk it fills up in stays.
    size_t i = 0;
    const bool skip = NObject::SkipsOverwritten();
    if (!skip || !game.nobjects.IsFull()) {
        for (bool room = true; room && i < count; ++i) {
            uint64_t& bits = masks[i];
            for (; bits && room; bits &= bits - 1) {
                --left;
                --counts[i];
                if (game.rand() & kNoClod)
                    continue;
                NObject::Put(type, game, clod(game.rand, pixelOf(i, bits)), owner, weapon);
                room = !skip || !game.nobjects.IsFull();
            }
            if (!room && bits)
                break;  // the rest of this chunk goes into the full pool
        }
    }
    if (left == 0)
        return;

    // The rest into the full pool: each dirt pixel left tests one draw, and a clod it sends
    // takes its draws after that.
    uint32_t last[8] = {};  // the last clod's draws
    const uint64_t clodDraws = DrawsOf([&](auto& rand) { return clod(rand, IVec2{x1, y1}); });
    assert(clodDraws <= std::size(last));
    RandAhead ahead(game.rand, kNoClod);
    const RandAhead::Hits clods = ahead.Walk(left, uint32_t(clodDraws), last);
    if (clods.count == 0)
        return;
    uint64_t lastPixel = clods.lastTest;
    if (clods.count > 1)  // the statistics entries of the clods overwritten; the last one's comes with it
        game.statsRecorder->AddPotentialDamage(WormAt(game, owner), weapon, type.hitDamage, clods.count - 1);
    // Where the last clod starts: the lastPixel-th dirt pixel still left.
    for (; counts[i] <= lastPixel; ++i)
        lastPixel -= counts[i];
    uint64_t bits = masks[i];
    for (; lastPixel > 0; --lastPixel)
        bits &= bits - 1;
    RecordedDraws recorded{last};
    NObject::Put(type, game, clod(recorded, pixelOf(i, bits)), owner, weapon);
}

template <class O> bool InRange(const O& o, int x, int y, int r)
{
    return Abs((o.x >> 16) - x) < r && Abs((o.y >> 16) - y) < r;
}

}  // namespace

void SObject::Create(int typeIndex, Game& game, int x, int y, int owner, const WeaponType* weapon,
                     WObject* source)
{
    const Common& common = *game.common;
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= common.sobjects.size())
        return;
    const SObjectType& t = common.sobjects[static_cast<size_t>(typeIndex)];

    SObject* s = game.sobjects.Allocate();

    if (t.startSound >= 0) {
        uint32_t d = game.rand();
        if (!Muted(game)) {
            int sound = t.startSound + static_cast<int>((int64_t(t.numSounds) * int64_t(d)) >> 32);
            if (sound >= 0)
                game.soundPlayer->Play(sound, nullptr, false);
        }
    }

    for (auto& view : game.viewports)
        if (view->Sees(x, y))
            view->RaiseShake(t.shake);

    s->type = typeIndex;
    s->x = x - 8;
    s->y = y - 8;
    s->frame = 0;
    s->timer = t.animDelay;
    game.screenFlash = std::max(game.screenFlash, static_cast<int32_t>(t.flash));

    Worm* attacker = WormAt(game, owner);
    game.statsRecorder->AddPotentialDamage(attacker, weapon, t.damage);

    const int r = t.detectRange;
    if (t.damage > 0) {
        // Worms: push, damage, blood and the hurt sound.
        for (size_t wi = 0; wi < game.worms.size(); ++wi) {
            Worm& w = *game.worms[wi];
            int wx = w.pos.x >> 16, wy = w.pos.y >> 16;
            if (!(wx > x - r && wx < x + r && wy > y - r && wy < y + r))
                continue;
            int dx = wx - x, cx = r - Abs(dx);
            if (Abs(w.vel.x) < 0x20000) {
                if (dx >= 1)
                    w.vel.x += cx * t.blowAway;
                else
                    w.vel.x -= cx * t.blowAway;
            }
            int dy = wy - y, cy = r - Abs(dy);
            int k = (cx + cy) / 2;
            if (Abs(w.vel.y) < 0x20000) {
                if (dy >= 1)
                    w.vel.y += cy * t.blowAway;
                else
                    w.vel.y -= cy * t.blowAway;
            }
            int amount = r != 0 ? k * t.damage / r : k * t.damage;
            if (source && !source->hitRecorded) {
                game.statsRecorder->AddHit(attacker, weapon, &w);
                source->hitRecorded = 1;
            }
            if (w.health <= 0)
                continue;
            DamageWorm(game, w, amount, owner);
            game.statsRecorder->AddDamage(attacker, weapon, &w, amount, false);
            int blood = k * game.settings->blood / 100;
            if (common.nobjects.size() > 6) {
                const NObjectType& drop = common.nobjects[6];
                const IVec2 bv{w.vel.x / 3, w.vel.y / 3};
                CreateNObjects(game, drop, blood, w.index, weapon, [&](auto& rand) {
                    const uint32_t b = rand();
                    return NObject::Directed(drop, rand, static_cast<int>(b >> 25), bv, w.pos, 0);
                });
            }
            HurtSound(game, w);
        }

        // Weapon objects: pushed, and blown up in a chain. Candidates come from the index in
        // slot order; after a chained blow-up they are taken again from the slots still ahead,
        // so every slot is tested as it is when the scan reaches it.
        int32_t g = t.blowAway / 3;
        const int64_t px1 = int64_t(x) - r + 1, px2 = int64_t(x) + r - 1;
        const int64_t py1 = int64_t(y) - r + 1, py2 = int64_t(y) + r - 1;
        auto near = game.wobjects.InPixels(px1, px2, py1, py2);
        for (size_t i; game.wobjects.PopLowest(near, i);) {
            WObject& o = game.wobjects.slots[i];
            if (!o.used || !InRange(o, x, y, r) || !o.type || !o.type->affectByExplosions)
                continue;
            PushObject(o, x, y, r, g);
            if (o.type->chainExplosion) {
                o.BlowUp(game, owner);
                near = game.wobjects.InPixels(px1, px2, py1, py2);
                game.wobjects.DropThrough(near, i);
            }
        }
        auto nearN = game.nobjects.InPixels(px1, px2, py1, py2);
        for (size_t i; game.nobjects.PopLowest(nearN, i);) {
            NObject& o = game.nobjects.slots[i];
            if (!o.used || !InRange(o, x, y, r) || !o.type || !o.type->affectByExplosions)
                continue;
            PushObject(o, x, y, r, g);
        }

        // Flying dirt.
        if (common.nobjects.size() > 2)
            FlyingDirt(game, common.nobjects[2], x, y, r / 2, owner, weapon);
    }

    if (t.dirtEffect >= 0)
        DirtEffectAt(game, t.dirtEffect, x, y);

    // Bonuses in range go off at once.
    for (size_t i = 0; i < kMaxBonuses && game.bonuses.count > 0; ++i) {
        BonusObject& b = game.bonuses.slots[i];
        if (!b.used || !InRange(b, x, y, r))
            continue;
        int bx = b.x >> 16, by = b.y >> 16;
        game.bonuses.Free(i);
        Create(0, game, bx, by, owner, weapon, nullptr);
    }
}

void SObject::Process(Game& game)
{
    const Common& common = *game.common;
    int animDelay =
        static_cast<size_t>(type) < common.sobjects.size() ? common.sobjects[size_t(type)].animDelay : 0;
    int numFrames =
        static_cast<size_t>(type) < common.sobjects.size() ? common.sobjects[size_t(type)].numFrames : 0;
    if (--timer > 0)
        return;
    ++frame;
    timer = animDelay;
    if (frame > numFrames || animDelay <= 0)
        game.sobjects.Free(this);
}
