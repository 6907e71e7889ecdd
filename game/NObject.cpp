#include "game/NObject.h"

#include "config/Settings.h"
#include "game/BObject.h"
#include "game/ExplosionHelpers.h"
#include "game/Game.h"
#include "game/Rules.h"
#include "game/SObject.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"

using namespace objdetail;

NObject* NObject::Create(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos, int colour, int owner,
                         const WeaponType* weapon)
{
    NObject* o = game.nobjects.Allocate();
    o->vx = vel.x;
    o->vy = vel.y;
    o->x = pos.x;
    o->y = pos.y;
    o->type = &type;
    o->owner = owner;
    o->weapon = weapon;
    o->hitRecorded = 0;

    game.statsRecorder->AddPotentialDamage(WormAt(game, owner), weapon, type.hitDamage);

    if (type.startFrame < 1)
        o->frame = colour != 0 ? colour : type.colorBullets;
    else
        o->frame = static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(type.numFrames + 1)));

    o->timer = type.timeToExplo;
    if (type.timeToExploV != 0)
        o->timer -= static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(type.timeToExploV)));
    game.nobjects.Place(o);
    return o;
}

NObject* NObject::CreateScattered(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos, int colour,
                                  int owner, const WeaponType* weapon)
{
    if (int32_t d = type.distribution; d != 0) {
        vel.x += d - static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(2 * d)));
        vel.y += d - static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(2 * d)));
    }
    return Create(type, game, vel, pos, colour, owner, weapon);
}

NObject::DirectedDraws NObject::DrawDirected(const NObjectType& type, Game& game, int owner, const WeaponType* weapon)
{
    const DirectedDraws d = DirectedDrawsFrom(type, game.rand);
    game.statsRecorder->AddPotentialDamage(WormAt(game, owner), weapon, type.hitDamage);
    return d;
}

NObject* NObject::PlaceDirected(const NObjectType& type, Game& game, const DirectedDraws& d, int angle,
                                IVec2 baseVel, IVec2 pos, int colour, int owner, const WeaponType* weapon)
{
    // Next(n) of a recorded draw.
    auto scale = [](uint32_t n, uint32_t raw) { return static_cast<uint32_t>((uint64_t(n) * raw) >> 32); };
    int32_t s = type.speed - static_cast<int32_t>((int64_t(type.speedV) * int64_t(d.speed)) >> 32);
    IVec2 dir = Sine(angle);
    IVec2 vel{baseVel.x + dir.x * s / 100, baseVel.y + dir.y * s / 100};
    if (int32_t spread = type.distribution; spread != 0) {
        vel.x += static_cast<int32_t>(scale(static_cast<uint32_t>(2 * spread), d.spreadX)) - spread;
        vel.y += static_cast<int32_t>(scale(static_cast<uint32_t>(2 * spread), d.spreadY)) - spread;
    }
    NObject* o = game.nobjects.Allocate();
    o->vx = vel.x;
    o->vy = vel.y;
    o->x = pos.x + vel.x;
    o->y = pos.y + vel.y;
    o->type = &type;
    o->owner = owner;
    o->weapon = weapon;
    o->hitRecorded = 0;
    if (type.startFrame < 1)
        o->frame = colour != 0 ? colour : type.colorBullets;
    else
        o->frame = static_cast<int32_t>(scale(static_cast<uint32_t>(type.numFrames + 1), d.frame));
    o->timer = type.timeToExplo;
    if (type.timeToExploV != 0)
        o->timer -= static_cast<int32_t>(scale(static_cast<uint32_t>(type.timeToExploV), d.timer));
    game.nobjects.Place(o);
    return o;
}

NObject* NObject::CreateDirected(const NObjectType& type, Game& game, int angle, IVec2 baseVel, IVec2 pos,
                                 int colour, int owner, const WeaponType* weapon)
{
    const DirectedDraws d = DrawDirected(type, game, owner, weapon);
    return PlaceDirected(type, game, d, angle, baseVel, pos, colour, owner, weapon);
}

int NObject::OverwrittenRun(const Game& game, int i, int n)
{
    return i + 1 < n && game.nobjects.IsFull() ? n - 1 - i : 0;
}

void NObject::SkipScatteredRun(const NObjectType& type, Game& game, int owner, const WeaponType* weapon,
                               uint64_t times, uint32_t drawsBefore)
{
    const uint32_t own = (type.distribution != 0 ? 2 : 0) + (type.startFrame >= 1) + (type.timeToExploV != 0);
    game.rand.Discard(times * (drawsBefore + own));
    game.statsRecorder->AddPotentialDamage(WormAt(game, owner), weapon, type.hitDamage, times);
}

void NObject::SkipDirectedRun(const NObjectType& type, Game& game, int owner, const WeaponType* weapon,
                              uint64_t times, uint32_t drawsBefore)
{
    game.rand.Discard(times * (drawsBefore + uint32_t(DirectedDrawCount(type))));
    game.statsRecorder->AddPotentialDamage(WormAt(game, owner), weapon, type.hitDamage, times);
}

void NObject::Process(Game& game)
{
    if (!type)
        return;  // a record without a type has nothing to simulate
    const NObjectType& t = *type;
    const Common& common = *game.common;
    Level& level = game.level;

    // 1. Move.
    x += vx;
    y += vy;

    // 2. Bounce.
    bool bounced = false;
    if (t.bounce >= 1) {
        int32_t vy0 = vy;
        if (Solid(level, (x + vx) >> 16, y >> 16)) {
            vx = vx * t.bounce / -100;
            vy = vy * 4 / 5;
            bounced = true;
        }
        if (Solid(level, x >> 16, (y + vy0) >> 16)) {
            vy = vy * t.bounce / -100;
            vx = vx * 4 / 5;
            bounced = true;
        }
    }

    // 3. Falling pixels behind it.
    if (t.bloodTrail && t.bloodTrailDelay > 0 && game.frameCount % t.bloodTrailDelay == 0)
        BObject::Create(game, Pos(), IVec2{vx / 4, vy / 4});

    // 4. Level edges (kept inside the level), ground and gravity.
    bool explode = false;
    int32_t nx = x + vx, ny = y + vy;
    if (nx < 0)
        x = 0;
    if (ny < 0)
        y = 0;
    if ((nx >> 16) >= level.width)
        x = (level.width - 1) << 16;
    if ((ny >> 16) >= level.height)
        y = (level.height - 1) << 16;
    game.nobjects.Place(this);
    if (Solid(level, nx >> 16, ny >> 16)) {
        vx = 0;
        vy = 0;
        if (t.explGround) {
            if (t.startFrame > 0 && t.drawOnMap) {
                int sprite = t.startFrame + frame;
                if (sprite >= 0 && sprite < common.smallSprites.count) {
                    int px = x >> 16, py = y >> 16;
                    DrawSpriteOnLevel(common, level, common.smallSprites.Sprite(sprite), px - 3, py - 3, 7, 7);
                    if (game.settings->shadow) {
                        LevelRect rc{px - 8, py - 8, px + 9, py + 9};
                        CorrectShadows(common, level, rc);
                    }
                }
            }
            explode = true;
        }
    } else {
        if (!bounced && t.leaveObj >= 0 && t.leaveObjDelay != 0 && game.frameCount % t.leaveObjDelay == 0)
            SObject::Create(t.leaveObj, game, x >> 16, y >> 16, owner, weapon, nullptr);
        vy += t.gravity;
    }

    // 5. Animation by the direction of motion.
    if (t.numFrames > 0 && game.frameCount % 8 == 0) {
        if (vx > 0) {
            if (++frame > t.numFrames)
                frame = 0;
        } else if (vx < 0) {
            if (--frame < 0)
                frame = t.numFrames;
        }
    }

    // 6. Fuse.
    if (t.timeToExplo > 0) {
        if (--timer <= 0)
            explode = true;
    }

    // 7. Worm hits. Values are copied: blood drops created here may reuse this slot when the
    // pool is full.
    if (!explode && t.hitDamage >= 1) {
        const int px = x >> 16, py = y >> 16;
        const IVec2 pos = Pos(), vel = Vel();
        const int own = owner;
        const WeaponType* w = weapon;
        Worm* attacker = WormAt(game, own);
        for (auto& wp : game.worms) {
            Worm& v = *wp;
            if (!HitTest(game, px, py, t.detectDistance, v))
                continue;
            v.vel.x += t.blowAway * vel.x / 100;
            v.vel.y += t.blowAway * vel.y / 100;
            DamageWorm(game, v, t.hitDamage, own);
            game.statsRecorder->AddDamage(attacker, w, &v, t.hitDamage, hitRecorded != 0);
            hitRecorded = 1;
            if (t.hitDamage > 0 && v.health > 0)
                HurtSound(game, v);
            int blood = game.settings->blood * t.bloodOnHit / 100;
            if (common.nobjects.size() > 6) {
                IVec2 bv{vel.x / 3, vel.y / 3};
                for (int i = 0; i < blood; ++i) {
                    if (const int run = OverwrittenRun(game, i, blood)) {
                        SkipDirectedRun(common.nobjects[6], game, own, nullptr, uint64_t(run), 1);
                        i += run;
                    }
                    uint32_t b = game.rand();
                    NObject::CreateDirected(common.nobjects[6], game, static_cast<int>(b >> 25), bv, pos, 0, own,
                                            nullptr);
                }
            }
            if (t.wormExplode) {
                explode = true;
            } else if (t.wormDestroy) {
                game.nobjects.Free(this);
                return;
            }
        }
        if (!explode)
            return;
    }
    if (!explode)
        return;

    // 8. Blow up. The slot is freed before anything is created, so nothing overwrites it.
    const int px = x >> 16, py = y >> 16;
    const IVec2 pos = Pos();
    const int own = owner;
    const WeaponType* w = weapon;
    game.nobjects.Free(this);
    if (t.createOnExp >= 0)
        SObject::Create(t.createOnExp, game, px, py, own, w, nullptr);
    if (t.dirtEffect >= 0)
        DirtEffectAt(game, t.dirtEffect, px, py);
    if (t.splinterAmount > 0 && t.splinterType >= 0 && static_cast<size_t>(t.splinterType) < common.nobjects.size()) {
        const NObjectType& st = common.nobjects[static_cast<size_t>(t.splinterType)];
        for (int i = 0; i < t.splinterAmount; ++i) {
            if (const int run = OverwrittenRun(game, i, t.splinterAmount)) {
                SkipDirectedRun(st, game, own, nullptr, uint64_t(run), 2);
                i += run;
            }
            uint32_t a = game.rand();
            uint32_t c = game.rand();
            NObject::CreateDirected(st, game, static_cast<int>(a >> 25), IVec2{}, pos,
                                    t.splinterColour - static_cast<int>(c >> 31), own, nullptr);
        }
    }
}
