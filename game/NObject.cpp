/*
 * Creates and simulates small non-weapon objects in a pool owned by the game. Each creation first
 * works out a launch, with its random draws, and then writes it into a slot. After that, one
 * Process call per frame moves the object, bounces or stops it, animates it, runs its fuse and
 * tests it against the worms. Ground contact, the fuse and a worm hit can each request an
 * explosion, which is carried out once at the end, after the slot has been released. Because
 * creating objects may reuse slots, values needed later are copied out of the object first.
 */
#include "game/NObject.h"

#include <atomic>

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

namespace {

// Relaxed access is enough: the flag publishes no other data, and being atomic already rules out a
// data race.
std::atomic<bool> skipOverwritten{true};

}  // namespace

bool NObject::SkipsOverwritten() { return skipOverwritten.load(std::memory_order_relaxed); }
void NObject::AllowSkippingOverwritten(bool allowed)
{
    skipOverwritten.store(allowed, std::memory_order_relaxed);
}

// Makes no random draws: the launch is an argument, so its draws are finished before a slot is
// taken. A slot may hold values from an earlier object, so each field is written, including
// hitRecorded. The type is kept by address and must outlive the object.
NObject* NObject::Put(const NObjectType& type, Game& game, const Launch& l, int owner,
                      const WeaponType* weapon)
{
    NObject* o = game.nobjects.Allocate(l.pos.x, l.pos.y);
    o->vx = l.vel.x;
    o->vy = l.vel.y;
    o->type = &type;
    o->owner = owner;
    o->weapon = weapon;
    o->hitRecorded = 0;
    o->frame = l.frame;
    o->timer = l.timer;
    // Counted at creation, whether or not the object ever hits a worm.
    game.statsRecorder->AddPotentialDamage(WormAt(game, owner), weapon, type.hitDamage);
    return o;
}

NObject* NObject::Create(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos, int colour, int owner,
                         const WeaponType* weapon)
{
    return Put(type, game, Launched(type, game.rand, vel, pos, colour), owner, weapon);
}

NObject* NObject::CreateScattered(const NObjectType& type, Game& game, IVec2 vel, IVec2 pos, int colour,
                                  int owner, const WeaponType* weapon)
{
    return Put(type, game, Scattered(type, game.rand, vel, pos, colour), owner, weapon);
}

NObject* NObject::CreateDirected(const NObjectType& type, Game& game, int angle, IVec2 baseVel, IVec2 pos,
                                 int colour, int owner, const WeaponType* weapon)
{
    return Put(type, game, Directed(type, game.rand, angle, baseVel, pos, colour), owner, weapon);
}

void NObject::Process(Game& game)
{
    if (!type)
        return;  // a record without a type has nothing to simulate
    const NObjectType& t = *type;
    const Common& common = *game.common;
    Level& level = game.level;

    // 1. Move; the pool learns the new position once the level's edges have been applied.
    const int32_t mx = x + vx, my = y + vy;

    // 2. Bounce.
    bool bounced = false;
    if (t.bounce >= 1) {
        // The vertical test needs the speed from before the horizontal bounce, which damps vy.
        int32_t vy0 = vy;
        // mx already includes this frame's step, so this looks one further step ahead and turns
        // the object before it enters the ground.
        if (Solid(level, (mx + vx) >> 16, my >> 16)) {
            // Dividing by -100 reverses the speed and scales it by a percentage: with bounce 40,
            // 65536 becomes -26214. The other axis keeps four fifths.
            vx = vx * t.bounce / -100;
            vy = vy * 4 / 5;
            bounced = true;
        }
        if (Solid(level, mx >> 16, (my + vy0) >> 16)) {
            vy = vy * t.bounce / -100;
            vx = vx * 4 / 5;
            bounced = true;
        }
    }

    // 3. Falling pixels behind it.
    if (t.bloodTrail && t.bloodTrailDelay > 0 && game.frameCount % t.bloodTrailDelay == 0)
        BObject::Create(game, IVec2{mx, my}, IVec2{vx / 4, vy / 4});

    // 4. Level edges (kept inside the level), ground and gravity.
    bool explode = false;
    // Uses the speed left after any bounce, so the ground test below looks ahead along the new
    // direction.
    const int32_t nx = mx + vx, ny = my + vy;
    game.nobjects.Move(*this, KeptInside(mx, nx, level.width), KeptInside(my, ny, level.height));
    if (Solid(level, nx >> 16, ny >> 16)) {
        vx = 0;
        vy = 0;
        if (t.explGround) {
            // Only a type with a sprite can be stamped: for startFrame below 1, frame holds a
            // colour.
            if (t.startFrame > 0 && t.drawOnMap) {
                int sprite = t.startFrame + frame;
                if (sprite >= 0 && sprite < common.smallSprites.count) {
                    int px = x >> 16, py = y >> 16;
                    DrawSpriteOnLevel(common, level, common.smallSprites.Sprite(sprite), px - 3, py - 3, 7,
                                      7);
                    if (game.settings->shadow) {
                        // Reaches five pixels beyond the 7 x 7 sprite on each side: for px = 100
                        // the sprite covers 97 to 103 and the rectangle 92 to 108, as x2 is
                        // exclusive.
                        LevelRect rc{px - 8, py - 8, px + 9, py + 9};
                        CorrectShadows(common, level, rc);
                    }
                }
            }
            explode = true;
        }
    } else {
        // The zero check must come before the modulo, which would otherwise divide by zero.
        if (!bounced && t.leaveObj >= 0 && t.leaveObjDelay != 0 && game.frameCount % t.leaveObjDelay == 0)
            SObject::Create(t.leaveObj, game, x >> 16, y >> 16, owner, weapon, nullptr);
        vy += t.gravity;
    }

    // 5. Animation by the direction of motion.
    if (t.numFrames > 0 && game.frameCount % 8 == 0) {
        // Frames run from 0 to numFrames inclusive, forwards when moving right and backwards when
        // moving left. An object stopped by the ground has vx 0 and keeps its frame.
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
            // The last argument is false for the object's first hit and true for later ones.
            game.statsRecorder->AddDamage(attacker, w, &v, t.hitDamage, hitRecorded != 0);
            hitRecorded = 1;
            if (t.hitDamage > 0 && v.health > 0)
                HurtSound(game, v);
            // Integer percentage, rounded towards zero: blood 50 with bloodOnHit 5 gives 2 drops.
            int blood = game.settings->blood * t.bloodOnHit / 100;
            if (common.nobjects.size() > 6) {
                const NObjectType& drop = common.nobjects[6];
                const IVec2 bv{vel.x / 3, vel.y / 3};
                CreateNObjects(game, drop, blood, own, nullptr, [&](auto& rand) {
                    const uint32_t b = rand();
                    return Directed(drop, rand, static_cast<int>(b >> 25), bv, pos, 0);
                });
            }
            if (t.wormExplode) {
                // Exploding takes precedence and lets the loop reach the remaining worms;
                // destroying ends at once, with no explosion effects.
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
    if (t.splinterAmount > 0 && t.splinterType >= 0 &&
        static_cast<size_t>(t.splinterType) < common.nobjects.size()) {
        const NObjectType& st = common.nobjects[static_cast<size_t>(t.splinterType)];
        CreateNObjects(game, st, t.splinterAmount, own, nullptr, [&](auto& rand) {
            // Two separate statements fix the order of the draws, which function arguments would
            // leave unspecified. The top bit of c picks splinterColour or one less: 80 gives 80 or
            // 79.
            const uint32_t a = rand();
            const uint32_t c = rand();
            return Directed(st, rand, static_cast<int>(a >> 25), IVec2{}, pos,
                            t.splinterColour - static_cast<int>(c >> 31));
        });
    }
}
