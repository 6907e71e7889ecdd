/*
 * Simulates a worm frame by frame: contacts, pickups, aiming, rope, firing, movement, digging,
 * death and respawn. Process drives it all in a fixed order, because later steps use what earlier
 * ones leave behind: CalculateReactionForce counts contacts in `react` at the position the worm is
 * about to reach, and jumping and ProcessPhysics rely on those counts. ProcessSteerables decides
 * through `movable` whether the keys may aim and walk. A dead worm takes a short path instead,
 * through FindSpawnPoint and then Respawn until it is visible again. Random draws come from the
 * Game's shared Rand, so adding, dropping or reordering one changes everything drawn after it.
 */
#include "game/Worm.h"

#include <algorithm>

#include "config/Settings.h"
#include "game/Bonus.h"
#include "game/ExplosionHelpers.h"
#include "game/Game.h"
#include "game/NObject.h"
#include "game/Rules.h"
#include "game/SObject.h"
#include "game/Stats.h"
#include "tc/Common.h"

using namespace objdetail;

namespace {

// Contact probe points per side (up, right, down, left), offsets from the probed pixel.
struct Probe {
    // Only the first `count` pairs are read; the rest of `pts` is zero-filled.
    int count;
    int pts[7][2];
};
// Indexed by the side passed to CalculateReactionForce. The side rows end at y +3 and the floor
// row lies at +4, so the ground a worm stands on does not count as a wall.
constexpr Probe kProbes[4] = {
    {3, {{-1, -4}, {0, -4}, {1, -4}}},
    {7, {{1, -3}, {1, -2}, {1, -1}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
    {3, {{-1, 4}, {0, 4}, {1, 4}}},
    {7, {{-1, -3}, {-1, -2}, {-1, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}}},
};

constexpr int32_t kPixel = 1 << 16;

}  // namespace

Worm::Worm(std::shared_ptr<WormSettings> s, int idx, std::shared_ptr<WormAI> bot)
    : settings(std::move(s)),
      index(idx),
      ai(std::move(bot))
{}

// Never below 1, even without settings, so the division by the maximum in the death step is always
// defined.
int32_t Worm::MaxHealth() const { return settings ? std::max(1, settings->health) : 1; }

int Worm::AimSpriteFrame() const
{
    // Maps the aim to frames 0..6, mirrored between the two facings: facing left at angle 32 gives
    // (32 - 12) >> 3 = 2, and facing right at 96 gives (96 - 61) >> 3 = 4, returned as 6 - 4 = 2.
    int f = ((aimingAngle >> 16) - (direction ? 61 : 12)) >> 3;
    f = std::clamp(f, 0, 6);
    return direction ? 6 - f : f;
}

void Worm::InitWeapons(Game& game)
{
    const Common& common = *game.common;
    currentWeapon = 0;
    for (int i = 0; i < kSlots; ++i) {
        WormWeapon& ww = weapons[i];
        // Each slot starts from a fresh WormWeapon, so nothing of its former content survives when
        // a check below skips it.
        ww = WormWeapon{};
        if (!settings)
            continue;
        // The stored choice is 1-based: choice 3 reads weaponOrder[2], and that entry is the index
        // into common.weapons. Choice 0 becomes -1 and is skipped.
        int pos = static_cast<int>(settings->weapons[static_cast<size_t>(i)]) - 1;
        if (pos < 0 || static_cast<size_t>(pos) >= common.weaponOrder.size())
            continue;
        int wi = common.weaponOrder[static_cast<size_t>(pos)];
        if (wi < 0 || static_cast<size_t>(wi) >= common.weapons.size())
            continue;
        ww.type = &common.weapons[static_cast<size_t>(wi)];
        ww.ammo = ww.type->ammo;
    }
}

void Worm::CalculateReactionForce(Game& game, int nx, int ny, int side)
{
    const Common& common = *game.common;
    const Level& level = game.level;
    const Probe& p = kProbes[side];
    // Only this side is reset, while the border tests below may add to other sides, so border
    // contacts pile up over the calls of one frame. That is harmless because the counts are only
    // compared with 0 and 2.
    react[side] = 0;
    for (int i = 0; i < p.count; ++i) {
        int64_t idx = int64_t(ny + p.pts[i][1]) * level.width + (nx + p.pts[i][0]);
        if (!(level.MatIndex(idx) & MaterialBackground))
            ++react[side];
    }

    // The level border acts like a wall: 5 is well above the limit of 2 at which ProcessPhysics
    // stops moving the worm that way.
    if (nx < 4)
        react[RFLeft] += 5;
    else if (nx > level.width - 5)
        react[RFRight] += 5;

    if (ny < 5) {
        react[RFUp] += 5;
    } else if (common.H(Hack::WormFloat)) {
        // With this hack the bottom border gives no contact; the worm is pushed up instead. The
        // push is applied on each call, so at least four times a frame, which matters when tuning
        // the power.
        if (ny > common.C(Constant::WormFloatLevel))
            vel.y -= common.C(Constant::WormFloatPower);
    } else if (ny > level.height - 6) {
        react[RFDown] += 5;
    }
}

void Worm::ProcessSteerables(Game& game)
{
    steerableSumX = steerableSumY = steerableCount = 0;
    const WormWeapon& ww = weapons[currentWeapon];
    if (ww.type && ww.type->shotType == 2) {
        // Alternates between 1 and 2, so a held key turns the shot by three direction steps every
        // two frames.
        int step = 1 + (game.frameCount & 1);
        for (size_t i = 0; i < kMaxWObjects; ++i) {
            WObject& o = game.wobjects.slots[i];
            if (!o.used || o.type != ww.type || o.owner != index)
                continue;
            if (Pressed(Left))
                o.frame -= step;
            if (Pressed(Right))
                o.frame += step;
            // Wraps the direction within 0..127: one step left of 0 is 127.
            o.frame &= 127;
            // While a shot is being steered, Left and Right must not walk the worm as well.
            movable = false;
            steerableSumX += o.x >> 16;
            steerableSumY += o.y >> 16;
            ++steerableCount;
        }
    }
    // Control returns only once both keys are up, so a key still held when the shot ends does not
    // start the worm walking.
    if (!Pressed(Left) && !Pressed(Right))
        movable = true;
}

// Aim limits are 16.16 angles like aimingAngle itself (116 << 16 is sine-table entry 116):
// AimMinRight..AimMaxRight facing right, AimMaxLeft..AimMinLeft facing left. The aim
// velocities and accelerations are 16.16 per frame.
void Worm::ProcessAiming(Game& game)
{
    const Common& common = *game.common;
    if (aimingSpeed != 0) {
        // The speed is applied before the keys below change it, so a key press moves the aim from
        // the next frame on. Friction acts only while neither Up nor Down is held.
        aimingAngle += aimingSpeed;
        if (!Pressed(Up) && !Pressed(Down)) {
            int div = common.C(Constant::AimFricDiv);
            aimingSpeed = div != 0 ? aimingSpeed * common.C(Constant::AimFricMult) / div : 0;
        }
        int32_t lo, hi;
        // Facing left the names swap roles: AimMaxLeft is the lower bound and AimMinLeft the
        // upper.
        if (direction == 1) {
            lo = common.C(Constant::AimMinRight);
            hi = common.C(Constant::AimMaxRight);
        } else {
            lo = common.C(Constant::AimMaxLeft);
            hi = common.C(Constant::AimMinLeft);
        }
        if (aimingAngle > hi) {
            aimingAngle = hi;
            aimingSpeed = 0;
        }
        if (aimingAngle < lo) {
            aimingAngle = lo;
            aimingSpeed = 0;
        }
    }

    // With the rope out and Change held, Up and Down alter the rope length in Process instead.
    if (movable && !(ninjarope.out && Pressed(Change))) {
        // Up, then down: each turns the aim away from the facing side's limit.
        for (Control key : {Up, Down}) {
            if (!Pressed(key))
                continue;
            // True for Up facing left and Down facing right, which raise the angle; the other two
            // pairings lower it. The limit is tested before adding, so the speed can pass it by
            // less than one step.
            if ((key == Up) == (direction == 0)) {
                if (aimingSpeed < common.C(Constant::MaxAimVelLeft))
                    aimingSpeed += common.C(Constant::AimAccLeft);
            } else if (aimingSpeed > common.C(Constant::MaxAimVelRight)) {
                aimingSpeed -= common.C(Constant::AimAccRight);
            }
        }
    }
}

void Worm::ProcessPhysics(Game& game)
{
    const Common& common = *game.common;
    // Ground friction slows only the horizontal speed, and it comes before the bounce test, which
    // therefore sees the reduced value.
    if (react[RFDown] > 0) {
        int div = common.C(Constant::WormFricDiv);
        vel.x = div != 0 ? vel.x * common.C(Constant::WormFricMult) / div : 0;
    }

    auto hardBounce = [&](int damage) {
        if (common.H(Hack::FallDamage))
            health -= damage;
        else
            PlayNamed(game, NamedSound::Bump);
    };

    // One contact on the side of travel is enough to end the motion. Above the threshold the worm
    // rebounds with a third of its speed, so 90000 becomes -30000; at or below it, it stops.
    if (vel.x != 0 && react[vel.x > 0 ? RFRight : RFLeft] > 0) {
        bool hard = vel.x > 0 ? vel.x > common.C(Constant::MinBounceRight)
                              : vel.x < common.C(Constant::MinBounceLeft);
        if (hard) {
            hardBounce(common.C(Constant::FallDamageRight));
            vel.x = vel.x / -3;
        } else {
            vel.x = 0;
        }
    }
    if (vel.y != 0 && react[vel.y > 0 ? RFDown : RFUp] > 0) {
        bool hard =
            vel.y > 0 ? vel.y > common.C(Constant::MinBounceDown) : vel.y < common.C(Constant::MinBounceUp);
        if (hard) {
            hardBounce(common.C(Constant::FallDamageDown));
            vel.y = vel.y / -3;
        } else {
            vel.y = 0;
        }
    }

    // No gravity while something is underfoot, otherwise a resting worm would build up speed
    // against the floor.
    if (react[RFDown] == 0)
        vel.y += common.C(Constant::WormGravity);

    // A single contact still lets the worm move. After a bounce the velocity has changed sign, so
    // the opposite side is the one tested.
    if (react[vel.x >= 0 ? RFRight : RFLeft] < 2)
        pos.x += vel.x;
    if (react[vel.y >= 0 ? RFDown : RFUp] < 2)
        pos.y += vel.y;
}

void Worm::ProcessLaserSight(Game& game)
{
    const Common& common = *game.common;
    const Level& level = game.level;
    const WormWeapon& ww = weapons[currentWeapon];
    // The LaserWeapon constant is 1-based and the weapon index 0-based, hence the - 1. Without a
    // sight the hotspot keeps its last value.
    if (!ww.type || ww.loadingLeft != 0 ||
        !(ww.type->laserSight || ww.type->index == common.C(Constant::LaserWeapon) - 1)) {
        makeSightGreen = false;
        return;
    }

    // The sight reacts to one worm only, the first in the list that is not this one.
    const Worm* target = nullptr;
    for (auto& w : game.worms)
        if (w.get() != this) {
            target = w.get();
            break;
        }

    IVec2 dir = Sine(aimingAngle >> 16);
    // Starts six sine vectors ahead and one pixel up, the same height at which Fire places its
    // shots.
    IVec2 p{pos.x + dir.x * 6, pos.y + dir.y * 6 - kPixel};
    makeSightGreen = false;
    int hx = p.x >> 16, hy = p.y >> 16;
    // Each step moves at least half a pixel on one axis, so the line leaves the level in time.
    for (;;) {
        hx = p.x >> 16;
        hy = p.y >> 16;
        // The worm is tested before the terrain, so the sight also turns green when the target's
        // pixel overlaps solid ground.
        if (target && HitTest(game, hx, hy, 0, *target)) {
            makeSightGreen = true;
            break;
        }
        if (!level.Inside(hx, hy) || !(level.Mat(hx, hy) & MaterialBackground))
            break;
        p.x += dir.x;
        p.y += dir.y;
    }
    hotspotX = hx;
    hotspotY = hy;
}

void Worm::Fire(Game& game)
{
    const Common& common = *game.common;
    WormWeapon& ww = weapons[currentWeapon];
    if (!ww.type)
        return;
    const WeaponType& w = *ww.type;

    // The caller has already checked reload and delay. Taking the last round starts no reload
    // here; Process sees the empty slot in its next frame.
    --ww.ammo;
    ww.delayLeft = w.delay;
    fireCone = w.fireCone;
    // A shell is left by one shot in `leaveShells` on average. At 0 nothing is drawn from Rand.
    if (w.leaveShells > 0 && game.rand.Next(static_cast<uint32_t>(w.leaveShells)) == 0)
        leaveShellTimer = w.leaveShellDelay;

    if (w.launchSound >= 0 && !Muted(game)) {
        // A looping sound is keyed by the slot's address, so repeated shots do not restart it and
        // Stop(game, &ww) can end it later. A single sound has no key and may overlap itself.
        if (w.loopSound) {
            if (!game.soundPlayer->IsPlaying(&ww))
                game.soundPlayer->Play(w.launchSound, &ww, true);
        } else {
            game.soundPlayer->Play(w.launchSound, nullptr, false);
        }
    }

    int speed = w.speed;
    IVec2 firingVel;
    if (w.affectByWorm) {
        // The minimum of 100 keeps the divisor above zero and also applies to the speed handed to
        // Create. At speed 200, half of the worm's velocity is passed on.
        speed = std::max(speed, 100);
        firingVel = IVec2{vel.x * 100 / speed, vel.y * 100 / speed};
    }

    int angle = (aimingAngle >> 16) & 127;
    IVec2 dir = Sine(angle);
    IVec2 firePos{pos.x + (w.detectDistance + 5) * dir.x, pos.y + (w.detectDistance + 5) * dir.y - kPixel};
    for (int i = 0; i < w.parts; ++i)
        WObject::Create(w, game, angle, firingVel, speed, firePos, index, &w);

    // With the hack, the value is read as a signed byte: 255 becomes -1 and pushes the worm
    // forward. Recoil counts once per shot, however many parts were created, and changes `vel`
    // only after firingVel was taken from it.
    int recoil = w.recoil;
    if (common.H(Hack::SignedRecoil) && recoil >= 128)
        recoil -= 256;
    vel.x -= recoil * dir.x / 100;
    vel.y -= recoil * dir.y / 100;
}

void Worm::FindSpawnPoint(Game& game)
{
    const Common& common = *game.common;
    const Level& level = game.level;

    int lastX = pos.x >> 16, lastY = pos.y >> 16;
    // The view starts its flight where the worm died. Respawn uses the same offset of 80 for its
    // target.
    logicRespawn = IVec2{lastX - 80, lastY - 80};

    int enemyX = lastX, enemyY = lastY;
    // An enemy position is known only with exactly two worms; otherwise the worm's own last
    // position stands in for it.
    if (game.worms.size() == 2) {
        const Worm& enemy = *game.worms[game.worms[0].get() == this ? 1 : 0];
        enemyX = enemy.pos.x >> 16;
        enemyY = enemy.pos.y >> 16;
    }

    // The spawn rectangle, clamped to the level (the whole level when none of it is inside), so
    // a level smaller than the TC's rectangle never places a worm outside.
    int64_t x1 = std::max<int64_t>(common.C(Constant::WormSpawnRectX), 0);
    int64_t y1 = std::max<int64_t>(common.C(Constant::WormSpawnRectY), 0);
    int64_t x2 = std::min<int64_t>(
        int64_t(common.C(Constant::WormSpawnRectX)) + common.C(Constant::WormSpawnRectW), level.width);
    int64_t y2 = std::min<int64_t>(
        int64_t(common.C(Constant::WormSpawnRectY)) + common.C(Constant::WormSpawnRectH), level.height);
    if (x2 <= x1 || y2 <= y1) {
        x1 = y1 = 0;
        x2 = level.width;
        y2 = level.height;
    }
    const uint32_t rw = static_cast<uint32_t>(x2 - x1);
    const uint32_t rh = static_cast<uint32_t>(y2 - y1);
    int x = 0, y = 0;
    for (int i = 0; i < 50000; ++i) {
        // x and y are drawn in separate statements, which fixes their order in the random
        // sequence.
        x = static_cast<int>(game.rand.Next(rw) + x1);
        y = static_cast<int>(game.rand.Next(rh) + y1);
        // Lets the point sink until the pixel four below, where the floor probes lie, is solid or
        // outside the level.
        while (level.Inside(x, y + 4) && (level.Mat(x, y + 4) & MaterialBackground))
            ++y;
        // The last of the 50000 tries is accepted without a check, so the search always ends with
        // a position.
        if (i == 49999 || CheckSpawnArea(game, enemyX, enemyY, lastX, lastY, x, y))
            break;
    }
    pos = IVec2{x << 16, y << 16};
    // Tells Process that a point has been found, so it calls Respawn from now on.
    killedTimer = -1;
}

void Worm::Respawn(Game& game)
{
    const Common& common = *game.common;
    Level& level = game.level;

    int destX = (pos.x >> 16) - 80, destY = (pos.y >> 16) - 80;
    // The view closes in by at most four pixels per axis each frame.
    for (int i = 0; i < 4; ++i) {
        if (logicRespawn.x < destX)
            ++logicRespawn.x;
        else if (logicRespawn.x > destX)
            --logicRespawn.x;
        if (logicRespawn.y < destY)
            ++logicRespawn.y;
        else if (logicRespawn.y > destY)
            --logicRespawn.y;
    }
    // The upper limit is applied first and 0 last, so a level narrower than 158 pixels gives 0
    // rather than a negative position. std::clamp would be undefined with such limits.
    auto clampView = [](int v, int hi) { return std::max(0, std::min(v, hi)); };
    logicRespawn.x = clampView(logicRespawn.x, level.width - 158);
    logicRespawn.y = clampView(logicRespawn.y, level.height - 158);
    int cx = clampView(destX, level.width - 158), cy = clampView(destY, level.height - 158);

    // Compared with the clamped target: near a level edge the view can never reach destX or destY
    // itself. The worm also waits for `ready`, which a fire press sets in Process.
    if (Abs(logicRespawn.x - cx) <= 4 && Abs(logicRespawn.y - cy) <= 4 && ready) {
        int sx = (pos.x >> 16) - 7, sy = (pos.y >> 16) - 7;
        ApplyDirtEffect(common, game.rand, level, 0, sx, sy);
        if (game.settings->shadow) {
            // The effect's corner lies 7 pixels up and left of the worm; shadows are corrected in
            // a rectangle that begins 3 pixels further out.
            LevelRect r{sx - 3, sy - 3, sx + 18, sy + 18};
            CorrectShadows(common, level, r);
        }
        ready = false;
        PlayNamed(game, NamedSound::Alive);
        visible = true;
        fireCone = 0;
        vel = IVec2{};
        // In this mode the death step has already raised the health above 0, and that remainder
        // carries over into the new life.
        if (game.settings->gameMode != GMScalesOfJustice)
            health = MaxHealth();
        // The two starting aims mirror each other around 64, since 128 - 32 = 96.
        if (game.rand() & 1) {
            aimingAngle = 32 << 16;
            direction = 0;
        } else {
            aimingAngle = 96 << 16;
            direction = 1;
        }
        game.statsRecorder->BeginLife(this);
    }
}

void Worm::Process(Game& game)
{
    const Common& common = *game.common;
    const Settings& set = *game.settings;
    Level& level = game.level;
    const int maxHealth = MaxHealth();

    // 1.
    health = std::min(health, maxHealth);
    if ((set.gameMode == GMKillEmAll || set.gameMode == GMScalesOfJustice) && lives <= 0)
        return;

    // 2. Dead: wait for the player, then look for a spawn point and fly the view there.
    if (!visible) {
        steerableCount = 0;
        // Fire pressed during the countdown is remembered in `ready`, so the player need not wait
        // for the timer to end.
        if (Pressed(FireKey)) {
            Release(FireKey);
            ready = true;
        }
        if (killedTimer > 0)
            --killedTimer;
        // FindSpawnPoint sets the timer to -1, so the search runs once per death and Respawn
        // starts in the same frame.
        if (killedTimer == 0)
            FindSpawnPoint(game);
        if (killedTimer < 0)
            Respawn(game);
        return;
    }

    // 3. Contacts at the next position.
    {
        int nx = (pos.x + vel.x) >> 16, ny = (pos.y + vel.y) >> 16;
        CalculateReactionForce(game, nx, ny, RFUp);
        CalculateReactionForce(game, nx, ny, RFRight);
        CalculateReactionForce(game, nx, ny, RFDown);
        CalculateReactionForce(game, nx, ny, RFLeft);

        // 4. Step climbing.
        if (react[RFUp] < 2 && react[RFDown] > 0 && (react[RFLeft] > 0 || react[RFRight] > 0)) {
            pos.y -= kPixel;
            ny = (pos.y + vel.y) >> 16;
            CalculateReactionForce(game, nx, ny, RFRight);
            CalculateReactionForce(game, nx, ny, RFLeft);
        }
        if (react[RFDown] < 2 && react[RFUp] > 0 && (react[RFLeft] > 0 || react[RFRight] > 0)) {
            pos.y += kPixel;
            ny = (pos.y + vel.y) >> 16;
            CalculateReactionForce(game, nx, ny, RFRight);
            CalculateReactionForce(game, nx, ny, RFLeft);
        }
    }

    // 5. Bonuses.
    for (size_t i = 0; i < kMaxBonuses; ++i) {
        BonusObject& b = game.bonuses.slots[i];
        if (!b.used)
            continue;
        if (Abs((b.x >> 16) - (pos.x >> 16)) >= 5 || Abs((b.y >> 16) - (pos.y >> 16)) >= 5)
            continue;
        if (b.kind == 1) {
            // At full health the bonus stays where it is for later.
            if (health < maxHealth) {
                game.bonuses.Free(i);
                int pct = static_cast<int>(
                              game.rand.Next(static_cast<uint32_t>(common.C(Constant::BonusHealthVar)))) +
                          common.C(Constant::BonusMinHealth);
                // The draw is a percentage of the maximum: 30 with a maximum of 150 heals 45.
                HealWorm(game, *this, pct * maxHealth / 100);
            }
        } else if (b.kind == 0) {
            // Two of the possible draws, 0 and 1, set off an explosion, so the risk is 2 in
            // BonusExplodeRisk.
            if (game.rand.Next(static_cast<uint32_t>(common.C(Constant::BonusExplodeRisk))) <= 1) {
                // The position is copied before Free gives up the slot.
                int bx = b.x >> 16, by = b.y >> 16;
                game.bonuses.Free(i);
                SObject::Create(0, game, bx, by, index, nullptr, nullptr);
            } else {
                WormWeapon& ww = weapons[currentWeapon];
                // The pickup replaces the weapon in the current slot and fills its ammo. When this
                // is skipped, the bonus only ends a running reload.
                if (!common.H(Hack::BonusReloadOnly) && b.weapon >= 0 &&
                    static_cast<size_t>(b.weapon) < common.weapons.size()) {
                    fireCone = 0;
                    ww.type = &common.weapons[static_cast<size_t>(b.weapon)];
                    ww.ammo = ww.type->ammo;
                }
                PlayNamed(game, NamedSound::Reloaded);
                game.bonuses.Free(i);
                ww.loadingLeft = 0;
            }
        }
    }

    // 6. Steering of this worm's steerable shots.
    ProcessSteerables(game);

    // 7.
    ProcessAiming(game);

    // 8. Rope keys and jumping.
    if (Pressed(Change)) {
        if (ninjarope.out) {
            if (Pressed(Up))
                ninjarope.length -= common.C(Constant::NRPullVel);
            if (Pressed(Down))
                ninjarope.length += common.C(Constant::NRReleaseVel);
            ninjarope.length = std::max(ninjarope.length, common.C(Constant::NRMinLength));
            ninjarope.length = std::min(ninjarope.length, common.C(Constant::NRMaxLength));
        }
        if (Pressed(Jump)) {
            // Released so that one press throws the rope once. A throw also restarts a rope that
            // is already out.
            Release(Jump);
            ninjarope.out = true;
            ninjarope.attached = false;
            ninjarope.attachedWorm = -1;
            PlayNamed(game, NamedSound::NinjaropeThrow);
            ninjarope.pos = pos;
            IVec2 dir = Sine(aimingAngle >> 16);
            ninjarope.vel = IVec2{Shl(dir.x, common.C(Constant::NRThrowVelX)),
                                  Shl(dir.y, common.C(Constant::NRThrowVelY))};
            ninjarope.length = common.C(Constant::NRInitialLength);
        }
    } else {
        if (Pressed(Jump)) {
            ninjarope.Release();
            // ableToJump returns only after Jump is let go, so holding the key gives one jump.
            // Pressed in mid-air it is not used up, and the jump follows on landing.
            if ((react[RFDown] > 0 || common.H(Hack::AirJump)) && (ableToJump || common.H(Hack::MultiJump))) {
                vel.y -= common.C(Constant::JumpForce);
                ableToJump = false;
            }
        } else {
            ableToJump = true;
        }
    }

    // 9. Reloading and timers.
    for (auto& slot : weapons)
        if (slot.delayLeft >= 0)
            --slot.delayLeft;
    // `ww` stays bound to this slot even after the weapon change below moves currentWeapon, so the
    // death step still stops the sound of the right weapon.
    WormWeapon& ww = weapons[currentWeapon];
    if (ww.type) {
        if (ww.ammo <= 0) {
            ww.loadingLeft = WeaponLoadingTime(*ww.type, set.loadingTime);
            // The ammo is refilled when the reload starts; loadingLeft alone holds back firing. A
            // loading time of 1 is counted down to 0 in this same frame.
            ww.ammo = ww.type->ammo;
        }
        if (ww.loadingLeft > 0) {
            --ww.loadingLeft;
            if (ww.loadingLeft <= 0 && ww.type->playReloadSound)
                PlayNamed(game, NamedSound::Reloaded);
        }
    }
    if (fireCone > 0)
        --fireCone;
    if (leaveShellTimer > 0) {
        if (--leaveShellTimer <= 0 && common.nobjects.size() > 7) {
            int32_t vy = -static_cast<int32_t>(game.rand.Next(20000));
            int32_t vx = static_cast<int32_t>(game.rand.Next(16000)) - 8000;
            NObject::Create(common.nobjects[7], game, IVec2{vx, vy}, pos, 0, index, nullptr);
        }
    }

    // 10. Firing.
    const bool loops = ww.type && ww.type->loopSound;
    // Between two shots, with only the delay running, neither inner branch applies, so a looping
    // sound continues. It stops when a reload begins or the key is let go.
    if (Pressed(FireKey) && !Pressed(Change)) {
        if (ww.type && ww.loadingLeft == 0 && ww.delayLeft <= 0)
            Fire(game);
        else if (ww.loadingLeft != 0 && loops)
            Stop(game, &ww);
    } else if (loops) {
        Stop(game, &ww);
    }

    // 11.
    ProcessPhysics(game);
    ProcessLaserSight(game);

    // 12. Weapon change, walking and digging.
    if (Pressed(Change)) {
        // On the first frame of Change, keys still held from walking are dropped, so they do not
        // switch the weapon by accident.
        if (!keyChangePressed) {
            Release(Left);
            Release(Right);
            keyChangePressed = true;
        }
        fireCone = 0;
        animate = false;
        if (loops)
            Stop(game, &ww);
        // Unless loadChange is set, a reloading weapon cannot be put away.
        if (ww.loadingLeft == 0 || set.loadChange) {
            if (Pressed(Left)) {
                if (--currentWeapon < 0)
                    currentWeapon = kSlots - 1;
                hotspotX = pos.x >> 16;
                hotspotY = pos.y >> 16;
            }
            if (Pressed(Right)) {
                if (++currentWeapon >= kSlots)
                    currentWeapon = 0;
                hotspotX = pos.x >> 16;
                hotspotY = pos.y >> 16;
            }
            // One press moves one slot, even if the key stays down.
            Release(Left);
            Release(Right);
        }
    } else {
        keyChangePressed = false;
        if (movable) {
            const bool left = Pressed(Left), right = Pressed(Right);
            if (left && !right) {
                if (vel.x > common.C(Constant::MaxVelLeft))
                    vel.x -= common.C(Constant::WalkVelLeft);
                if (direction != 0) {
                    aimingSpeed = 0;
                    // Turning mirrors the aim around 64, so 96 facing right becomes 32 facing
                    // left. An aim already on the new side is kept.
                    if (aimingAngle >= (64 << 16))
                        aimingAngle = (128 << 16) - aimingAngle;
                    direction = 0;
                }
                animate = true;
            }
            if (right && !left) {
                if (vel.x < common.C(Constant::MaxVelRight))
                    vel.x += common.C(Constant::WalkVelRight);
                if (direction != 1) {
                    aimingSpeed = 0;
                    if (aimingAngle <= (64 << 16))
                        aimingAngle = (128 << 16) - aimingAngle;
                    direction = 1;
                }
                animate = true;
            }
            if (left && right) {
                // Digging needs both keys and works once until at least one is let go. Two holes
                // are made along the aim, at 2 and 4 sine vectors.
                if (ableToDig) {
                    ableToDig = false;
                    IVec2 dir = Sine(aimingAngle >> 16);
                    for (int mult : {2, 4}) {
                        int dx = ((pos.x + mult * dir.x) >> 16) - 7;
                        int dy = ((pos.y + mult * dir.y) >> 16) - 7;
                        ApplyDirtEffect(common, game.rand, level, 7, dx, dy);
                        if (set.shadow) {
                            LevelRect r{dx - 3, dy - 3, dx + 18, dy + 18};
                            CorrectShadows(common, level, r);
                        }
                    }
                }
            } else {
                ableToDig = true;
            }
            if (!left && !right)
                animate = false;
        }
    }

    // 13. Bleeding while badly hurt.
    if (health < maxHealth / 4) {
        // Bleeding becomes more frequent as health falls: at 20 the chance is 1 in 26 per frame,
        // at 4 it is 1 in 10.
        if (game.rand.Next(static_cast<uint32_t>(health + 6)) == 0) {
            if (game.rand.Next(3) == 0) {
                // Drawn before the mute test, so a muted game uses the same random sequence as one
                // with sound. The death sound follows the same rule.
                int sound = kHurtSoundFirst + static_cast<int>(game.rand.Next(3));
                if (!Muted(game) && !game.soundPlayer->IsPlaying(this))
                    game.soundPlayer->Play(sound, this, false);
            }
            if (common.nobjects.size() > 6)
                NObject::Create(common.nobjects[6], game, vel, pos, 0, index, nullptr);
        }
    }

    // 14. Death.
    if (health <= 0) {
        leaveShellTimer = 0;
        makeSightGreen = false;
        if (loops)
            Stop(game, &ww);
        int sound = kDeathSoundFirst + static_cast<int>(game.rand.Next(3));
        if (!Muted(game))
            game.soundPlayer->Play(sound, this, false);
        fireCone = 0;
        ninjarope.Release();

        if (set.gameMode == GMScalesOfJustice) {
            // As many lives as it takes to bring the health above 0.
            int32_t k = (-health) / maxHealth + 1;
            health += k * maxHealth;
            lives -= k;
        } else {
            --lives;
        }

        int32_t before = game.lastKilledIdx;
        // In tag, the mark moves to the victim unless a third worm made the kill. With worm 0
        // marked, worm 1 killed by 2 changes nothing, but killed by 0 it takes the mark. In other
        // modes the latest victim is always recorded.
        bool keep = set.gameMode == GMGameOfTag && before >= 0 && lastKilledByIdx >= 0 &&
                    lastKilledByIdx != index && lastKilledByIdx != before;
        if (!keep)
            game.lastKilledIdx = index;
        game.tagChanged = game.lastKilledIdx != before;

        // A worm that killed itself, or died without a known killer, gives nobody a kill.
        if (lastKilledByIdx >= 0 && lastKilledByIdx != index)
            if (Worm* killer = WormAt(game, lastKilledByIdx))
                ++killer->kills;

        visible = false;
        killedTimer = kStartKilledTimer;

        IVec2 third{vel.x / 3, vel.y / 3};
        int n = set.blood * 120 / 100;
        // blood 100 gives 120 drops, while blood 1 rounds down to 1 and gives none.
        if (n > 1 && common.nobjects.size() > 6) {
            const NObjectType& drop = common.nobjects[6];
            CreateNObjects(game, drop, n, index, nullptr, [&](auto& rand) {
                const int angle = static_cast<int>(rand.Next(128));
                return NObject::Directed(drop, rand, angle, third, pos, 0);
            });
        }
        if (index >= 0 && static_cast<size_t>(index) < common.nobjects.size()) {
            const NObjectType& part = common.nobjects[static_cast<size_t>(index)];
            for (int k = 0; k < 8; ++k) {
                // Spreads eight parts over sectors of 14 angle steps: the first falls in 7..20,
                // the last in 105..118.
                int angle = 7 + 14 * k + static_cast<int>(game.rand.Next(14));
                NObject::CreateDirected(part, game, angle, third, pos, 0, index, nullptr);
            }
        }
        game.statsRecorder->EndLife(this);
        // Otherwise a fire key held at death would count at once as the request to respawn.
        Release(FireKey);
    }

    // 15. Sprite frame.
    static constexpr int kWalk[4] = {0, 7, 0, 14};
    // Each walk pose lasts 8 frames. The offsets are multiples of 7 because the aim takes frames
    // 0..6, so the highest frame is 6 + 14 = 20, and HitTest counts on 21 frames per direction.
    currentFrame = AimSpriteFrame() + (animate ? kWalk[(game.frameCount >> 3) & 3] : 0);
}

bool HitTest(const Game& game, int x, int y, int size, const Worm& worm)
{
    if (!worm.visible)
        return false;
    const Common& common = *game.common;
    const SpriteSet& sprites = common.wormSprites;
    // Facing right, frame 2 is sprite 21 + 2 = 23.
    int sprite = worm.direction * 21 + worm.currentFrame;
    if (sprite < 0 || sprite >= sprites.count || sprites.width <= 0 || sprites.height <= 0)
        return false;
    const uint8_t* pix = sprites.Sprite(sprite);
    int left = (worm.pos.x >> 16) - 7, top = (worm.pos.y >> 16) - 5;
    // The square around the point is cut to the sprite's box, so no pixel outside the sprite is
    // read. Without overlap the loops do not run and the result is false.
    int x1 = std::max(x - size, left), x2 = std::min(x + size, left + sprites.width - 1);
    int y1 = std::max(y - size, top), y2 = std::min(y + size, top + sprites.height - 1);
    for (int py = y1; py <= y2; ++py)
        for (int px = x1; px <= x2; ++px)
            if (common.materials[pix[(py - top) * sprites.width + (px - left)]] & MaterialWorm)
                return true;
    return false;
}
