/*
 * Simulates weapon objects from launch until they vanish or explode. Create takes a pool slot and
 * fills in velocity, frame and fuse from the weapon type; Process then runs one or more Steps per
 * frame, and a Step ends the object through BlowUp or by freeing its slot. Once that has happened
 * the slot may hold something else, so callers stop touching the object as soon as Step reports
 * Gone. Random values come from the Game's generator, so the number and order of draws affect
 * everything that follows.
 */
#include "game/WObject.h"

#include <algorithm>

#include "config/Settings.h"
#include "game/ExplosionHelpers.h"
#include "game/Game.h"
#include "game/NObject.h"
#include "game/Rules.h"
#include "game/SObject.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"

using namespace objdetail;

int32_t WeaponLoadingTime(const WeaponType& type, int settingLoadingTime)
{
    // The setting is a percentage: 50 with a loadingTime of 30 gives 15. A result rounded down to
    // 0 becomes 1.
    int32_t t = settingLoadingTime * type.loadingTime / 100;
    return t == 0 ? 1 : t;
}

// The type decides how the object behaves, while weapon is what statistics are credited to and
// what is handed on to trails, explosions and splinters.
WObject* WObject::Create(const WeaponType& type, Game& game, int angle, IVec2 baseVel, int speed, IVec2 pos,
                         int owner, const WeaponType* weapon)
{
    WObject* obj = game.wobjects.Allocate(pos.x, pos.y);
    obj->type = &type;
    obj->owner = owner;
    obj->weapon = weapon;
    // Lets the first worm struck count as a hit rather than a repeat.
    obj->hitRecorded = 0;

    Worm* w = WormAt(game, owner);
    game.statsRecorder->AddPotentialDamage(w, weapon, type.hitDamage);
    game.statsRecorder->AddShot(w, weapon);

    IVec2 dir = Sine(angle);
    // Speed is in hundredths of the direction vector, so 150 launches at one and a half times its
    // length, on top of the base velocity.
    obj->vx = baseVel.x + speed * dir.x / 100;
    obj->vy = baseVel.y + speed * dir.y / 100;
    if (type.distribution != 0) {
        obj->vx += Spread(game, type.distribution);
        obj->vy += Spread(game, type.distribution);
    }

    if (type.startFrame < 0) {
        // The top bit of the draw is 0 or 1, giving colorBullets or the value just below it.
        obj->frame = type.colorBullets - static_cast<int32_t>(game.rand() >> 31);
    } else {
        switch (type.shotType) {
        case 0:
            if (type.loopAnim) {
                // One is added because numFrames is itself a valid frame: the animation in Step
                // wraps only after passing it.
                if (type.numFrames != 0)
                    obj->frame =
                        static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(type.numFrames + 1)));
                else
                    obj->frame = static_cast<int32_t>(game.rand() >> 31);
            } else {
                obj->frame = 0;
            }
            break;
        case 1: {
            // Maps the angle to frames 0 to 12, eight angle units each. Angles 64 and 65 both give
            // 52 and so frame 6; angles below 12 give frame 0, and large ones stop at 12.
            int a = angle - 12 - (angle > 64 ? 1 : 0);
            obj->frame = a < 0 ? 0 : std::min(a >> 3, 12);
            break;
        }
        case 2:
        // For these types frame holds the heading, not an animation picture. Step reads it back as
        // an angle for thrust, and the mask wraps it to 0..127.
        case 3: obj->frame = angle & 127; break;
        default: obj->frame = 0; break;
        }
    }

    obj->timer = type.timeToExplo;
    // The random part is subtracted, making timeToExplo the longest fuse.
    if (type.timeToExploV != 0)
        obj->timer -= static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(type.timeToExploV)));
    return obj;
}

namespace {

enum class StepResult { Continue, Gone };

StepResult Step(WObject& o, Game& game)
{
    const WeaponType& t = *o.type;
    const Common& common = *game.common;
    Level& level = game.level;

    // 1. Move.
    game.wobjects.Move(o, o.x + o.vx, o.y + o.vy);

    // 2. Steering and self-propulsion along the object's angle.
    if (t.shotType == 2) {
        IVec2 dir = Sine(o.frame);
        // e and f are the velocity the object is drawn towards, raised while a visible owner holds
        // Up.
        int32_t e = t.speed * dir.x / 100;
        int32_t f = t.speed * dir.y / 100;
        Worm* w = WormAt(game, o.owner);
        if (w && w->visible && w->Pressed(Worm::Up)) {
            e += dir.x * t.addSpeed / 100;
            f += dir.y * t.addSpeed / 100;
        }
        // Eight parts old velocity to one part target, so it turns gradually: 900 with a target of
        // 1800 becomes 1000.
        o.vy = (8 * o.vy + f) / 9;
        o.vx = (8 * o.vx + e) / 9;
    } else if (t.shotType == 3) {
        // Unlike type 2 there is no target velocity; thrust is simply added on every step.
        IVec2 dir = Sine(o.frame);
        o.vx += dir.x * t.addSpeed / 100;
        o.vy += dir.y * t.addSpeed / 100;
        if (t.distribution != 0) {
            o.vx += Spread(game, t.distribution);
            o.vy += Spread(game, t.distribution);
        }
    }

    // 3. Bounce off solid pixels.
    if (t.bounce > 0) {
        // Both wall tests use the velocity from before any bounce, so a sideways bounce does not
        // change the vertical test.
        int32_t vx0 = o.vx, vy0 = o.vy;
        if (Solid(level, (o.x + vx0) >> 16, o.y >> 16)) {
            if (t.bounce == 100) {
                o.vx = -o.vx;
            } else {
                // A bounce of 40 turns 1000 into -400 and takes a fifth off the other axis. At
                // exactly 100 the speed is mirrored without loss.
                o.vx = o.vx * t.bounce / -100;
                o.vy = o.vy * 4 / 5;
            }
        }
        if (Solid(level, o.x >> 16, (o.y + vy0) >> 16)) {
            if (t.bounce == 100) {
                o.vy = -o.vy;
            } else {
                o.vy = o.vy * t.bounce / -100;
                o.vx = o.vx * 4 / 5;
            }
        }
    }

    // 4. Speed multiplier.
    if (t.multSpeed != 100) {
        // Applied on every step, so it compounds: a multiplier of 90 takes 100 to 90 and then to
        // 81.
        o.vx = o.vx * t.multSpeed / 100;
        o.vy = o.vy * t.multSpeed / 100;
    }

    // 5. Explosion trail; it may chain-explode this very object.
    if (t.objTrailType >= 0 && t.objTrailDelay > 0 && game.frameCount % t.objTrailDelay == 0) {
        SObject::Create(t.objTrailType, game, o.x >> 16, o.y >> 16, o.owner, o.weapon, nullptr);
        if (!o.used)
            return StepResult::Gone;
    }

    // 6. Particle trail.
    if (t.partTrailObj >= 0 && t.partTrailDelay > 0 && game.frameCount % t.partTrailDelay == 0 &&
        static_cast<size_t>(t.partTrailObj) < common.nobjects.size()) {
        const NObjectType& nt = common.nobjects[static_cast<size_t>(t.partTrailObj)];
        if (t.partTrailType == 1) {
            int32_t div = common.C(Constant::SplinterLarpaVelDiv);
            // A zero divisor means the particle inherits no velocity, which also avoids dividing
            // by zero.
            IVec2 v = div ? IVec2{o.vx / div, o.vy / div} : IVec2{};
            NObject::CreateScattered(nt, game, v, o.Pos(), 0, o.owner, o.weapon);
        } else {
            uint32_t h = game.rand();
            int32_t div = common.C(Constant::SplinterCracklerVelDiv);
            IVec2 v = div ? IVec2{o.vx / div, o.vy / div} : IVec2{};
            // The top seven bits of the draw form an angle from 0 to 127.
            NObject::CreateDirected(nt, game, static_cast<int>(h >> 25), v, o.Pos(), 0, o.owner, o.weapon);
        }
    }

    // 7. Push nearby objects, in slot order; only velocities change.
    if (t.collideWithObjects) {
        // Two level pixels in 16.16. The same distance is tested per axis for each candidate
        // below.
        constexpr uint32_t kReach = 0x20000;
        auto near = game.wobjects.Near(o.x, o.y, kReach);
        for (size_t i; game.wobjects.PopLowest(near, i);) {
            WObject& other = game.wobjects.slots[i];
            // Objects of the same type and owner do not push each other; this also keeps the
            // object from pushing itself.
            if (!other.used || (other.type == o.type && other.owner == o.owner))
                continue;
            if (Abs(other.x - o.x) <= 0x20000 && Abs(other.y - o.y) <= 0x20000) {
                // A blowAway of 50 passes on half of this object's velocity.
                other.vx += t.blowAway * o.vx / 100;
                other.vy += t.blowAway * o.vy / 100;
            }
        }
        auto nearN = game.nobjects.Near(o.x, o.y, kReach);
        for (size_t i; game.nobjects.PopLowest(nearN, i);) {
            NObject& other = game.nobjects.slots[i];
            if (!other.used)
                continue;
            if (Abs(other.x - o.x) <= 0x20000 && Abs(other.y - o.y) <= 0x20000) {
                other.vx += t.blowAway * o.vx / 100;
                other.vy += t.blowAway * o.vy / 100;
            }
        }
    }

    bool explode = false, remove = false;

    // 8. Level edges, ground, gravity and animation.
    const int32_t nx = o.x + o.vx, ny = o.y + o.vy;
    game.wobjects.Move(o, KeptInside(o.x, nx, level.width), KeptInside(o.y, ny, level.height));
    // Looks at the position one step ahead, before it is kept inside the level. Gravity and
    // animation run only when that point is free.
    if (Solid(level, nx >> 16, ny >> 16)) {
        // A bouncing object is left alone here, since step 3 already handled its contact. One that
        // neither bounces nor explodes on the ground comes to rest.
        if (t.bounce == 0) {
            if (t.explGround) {
                explode = true;
            } else {
                o.vx = 0;
                o.vy = 0;
            }
        }
    } else {
        o.vy += t.gravity;
        if (t.numFrames > 0 && game.frameCount % 8 == 0) {
            if (t.loopAnim) {
                // The animation follows the direction of travel, and the frame holds when there is
                // no horizontal movement.
                if (o.vx < 0) {
                    if (--o.frame < 0)
                        o.frame = t.numFrames;
                } else if (o.vx > 0) {
                    if (++o.frame > t.numFrames)
                        o.frame = 0;
                }
            } else if (++o.frame > t.numFrames) {
                o.frame = 0;
            }
        }
    }

    // 9. Fuse.
    if (t.timeToExplo > 0) {
        // The fuse burns per step and goes off below zero, so a timer of 2 explodes on the third
        // step. Types that take several steps a frame burn it faster.
        if (--o.timer < 0)
            explode = true;
    }

    // 10. Worm hits.
    if (t.hitDamage != 0 || t.blowAway != 0 || t.bloodOnHit != 0 || t.wormCollide) {
        Worm* attacker = WormAt(game, o.owner);
        for (auto& wp : game.worms) {
            Worm& v = *wp;
            if (!HitTest(game, o.x >> 16, o.y >> 16, t.detectDistance, v))
                continue;
            v.vel.x += t.blowAway * o.vx / 100;
            v.vel.y += t.blowAway * o.vy / 100;
            DamageWorm(game, v, t.hitDamage, o.owner);
            // The flag is passed on before it is set. If two worms are struck in one step, the
            // first counts as the hit and the second as repeat damage.
            game.statsRecorder->AddDamage(attacker, o.weapon, &v, t.hitDamage, o.hitRecorded != 0);
            if (!o.hitRecorded)
                game.statsRecorder->AddHit(attacker, o.weapon, &v);
            o.hitRecorded = 1;

            // Both factors are percent-like: a blood setting of 100 with bloodOnHit 50 asks for 50
            // drops.
            int blood = game.settings->blood * t.bloodOnHit / 100;
            // The drops use entry 6 of the list, so it must hold at least seven types.
            if (common.nobjects.size() > 6) {
                const NObjectType& drop = common.nobjects[6];
                const IVec2 bv{o.vx / 3, o.vy / 3}, pos = o.Pos();
                CreateNObjects(game, drop, blood, v.index, o.weapon, [&](auto& rand) {
                    const uint32_t b = rand();
                    return NObject::Directed(drop, rand, static_cast<int>(b >> 25), bv, pos, 0);
                });
            }
            // Tested after the damage is applied, so a worm brought to zero health makes no hurt
            // sound here.
            if (t.hitDamage > 0 && v.health > 0)
                HurtSound(game, v);
            if (t.wormCollide) {
                // The value is discarded, but the draw advances the Game's generator; removing it
                // would change later random results.
                game.rand();
                if (t.wormExplode)
                    explode = true;
                else
                    remove = true;
            }
        }
    }

    // 11. Blow up or vanish.
    if (explode) {
        o.BlowUp(game, o.owner);
        return StepResult::Gone;
    }
    if (remove) {
        game.wobjects.Free(&o);
        return StepResult::Gone;
    }
    return StepResult::Continue;
}

}  // namespace

void WObject::Process(Game& game)
{
    if (!type)
        return;  // a record without a type has nothing to simulate
    const WeaponType& t = *type;
    const Common& common = *game.common;

    // The constant counts from 1 and the type index from 0, hence the minus 1.
    if (common.H(Hack::RemExp) && t.index == common.C(Constant::RemExpObject) - 1) {
        Worm* w = WormAt(game, owner);
        // Both control bits must be set together. With a timer of 0, a type with a fuse explodes
        // in the first Step below.
        if (w && (w->controlStates & 0x30u) == 0x30u)
            timer = 0;
    }

    // Shot type 4 takes several steps a frame; the unlimited weapon is capped by the level size,
    // which the TC check counts on.
    static_assert(kTcMaxShotSteps >= 2 * kMaxLevelSide);
    int maxSteps = 1;
    // On a 504x350 level the unlimited weapon gets 854 steps, enough to cross it within one frame
    // at a pixel per step.
    if (t.shotType == 4)
        maxSteps = t.index == kTcLevelSpanWeapon ? std::max(1, game.level.width + game.level.height) : 8;
    for (int i = 0; i < maxSteps; ++i) {
        if (Step(*this, game) == StepResult::Gone)
            return;
    }
}

// The owner to blame is a parameter, so the explosion and splinters can be credited to someone
// other than the one who fired.
void WObject::BlowUp(Game& game, int blowOwner)
{
    if (!type) {
        game.wobjects.Free(this);
        return;
    }
    // Everything needed afterwards is copied first: the slot is freed and may be reused.
    const WeaponType& t = *type;
    const Common& common = *game.common;
    const WeaponType* w = weapon;
    IVec2 pos = Pos(), vel = Vel();
    int px = x >> 16, py = y >> 16;

    // Freed before the effects are created, so this object no longer counts as live when its own
    // explosion looks for others to set off. The reference t stays usable because it refers to the
    // weapon type, not to the slot.
    game.wobjects.Free(this);

    if (t.createOnExp >= 0)
        SObject::Create(t.createOnExp, game, px, py, blowOwner, w, this);
    if (t.exploSound >= 0)
        Play(game, t.exploSound);
    if (t.splinterAmount > 0 && t.splinterType >= 0 &&
        static_cast<size_t>(t.splinterType) < common.nobjects.size()) {
        const NObjectType& st = common.nobjects[static_cast<size_t>(t.splinterType)];
        if (t.splinterScatter) {
            CreateNObjects(game, st, t.splinterAmount, blowOwner, w, [&](auto& rand) {
                const uint32_t r = rand();
                // Scattered splinters inherit the object's velocity. The random top bit picks
                // splinterColour or the value one below, so 50 gives 50 or 49.
                return NObject::Scattered(st, rand, vel, pos, t.splinterColour - static_cast<int>(r >> 31));
            });
        } else {
            CreateNObjects(game, st, t.splinterAmount, blowOwner, w, [&](auto& rand) {
                // Two separate statements fix the order of the draws, angle first and then colour;
                // inside one argument list C++ would leave that order open.
                const uint32_t h = rand();
                const uint32_t r = rand();
                // Directed splinters start from zero base velocity and take their direction from
                // the drawn angle alone.
                return NObject::Directed(st, rand, static_cast<int>(h >> 25), IVec2{}, pos,
                                         t.splinterColour - static_cast<int>(r >> 31));
            });
        }
    }
    if (t.dirtEffect >= 0)
        DirtEffectAt(game, t.dirtEffect, px, py);
}
