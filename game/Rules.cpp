/*
 * Applies the rules that depend on the game mode: start values, the end test, health changes,
 * bonus and zone placement, and the per-frame timers. In Scales of Justice, damage and healing of
 * one worm are passed on to others, and health above the maximum turns into lives. The hold zone's
 * state lives in Game: RelocateZone resets it and ProcessHoldazone advances it. Random choices
 * draw from game.rand, so changing the number or order of draws changes what later draws return.
 */
#include "game/Rules.h"

#include <algorithm>

#include "config/Settings.h"
#include "game/Bonus.h"
#include "game/ExplosionHelpers.h"
#include "game/Game.h"
#include "game/SObject.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"

using namespace objdetail;

namespace {

// While health is above max: one more life and max less health (done arithmetically).
void BankExcessHealth(Worm& w, int32_t max)
{
    if (w.health > max) {
        // The - 1 leaves an exact multiple at full health instead of 0: with max 100, 250 becomes
        // 50 and two lives, 200 becomes 100 and one life. max must be above 0.
        int32_t k = (w.health - 1) / max;
        w.health -= k * max;
        w.lives += k;
    }
}

int Mode(const Game& game) { return game.settings->gameMode; }

// Shares `amount` out among every worm but `except` in list order, the last one taking the
// remainder: apply(worm, share) for each.
template <class Apply> void ShareAmongOthers(Game& game, const Worm& except, int amount, Apply apply)
{
    // Dividing what is left by the worms left loses nothing to rounding: 10 among three gives 3,
    // then 7 / 2 = 3, then 4. The count assumes `except` is in the list.
    int n = static_cast<int>(game.worms.size()) - 1;
    for (auto& wp : game.worms) {
        Worm& w = *wp;
        if (&w == &except)
            continue;
        if (n <= 0)
            break;
        int share = amount / n;
        apply(w, share);
        --n;
        amount -= share;
    }
}

}  // namespace

void ResetWorms(Game& game)
{
    for (auto& wp : game.worms) {
        Worm& w = *wp;
        w.health = w.MaxHealth();
        w.lives = game.settings->lives;
        w.kills = 0;
        w.visible = false;
        w.killedTimer = Worm::kStartKilledTimer;
        w.currentWeapon = 0;
    }
}

void StartGame(Game& game)
{
    PlayNamed(game, NamedSound::Begin);
    game.particleCapacity = static_cast<uint64_t>(std::max(0, game.settings->bloodParticleMax));
    // Cut to the new capacity before the vector is resized, so no counted particle lies past its
    // end.
    game.particleCount = std::min(game.particleCount, game.particleCapacity);
    game.particles.resize(static_cast<size_t>(game.particleCapacity));
    game.statsRecorder->BeginMatch(game.level.width, game.level.height);
    if (Mode(game) == GMHoldazone)
        RelocateZone(game);
}

bool IsGameOver(const Game& game)
{
    switch (Mode(game)) {
    case GMKillEmAll:
    case GMScalesOfJustice:
        return std::any_of(game.worms.begin(), game.worms.end(), [](auto& w) { return w->lives <= 0; });
    case GMGameOfTag:
    case GMHoldazone:
        return std::any_of(game.worms.begin(), game.worms.end(),
                           [&](auto& w) { return w->timer >= game.settings->timeToLose; });
    default: return false;
    }
}

// In Scales of Justice the full amount is handed on, even the part beyond the health the victim
// had left. An attacker other than the victim gets all of it; without one, the other worms share
// it.
void DamageWorm(Game& game, Worm& worm, int amount, int attacker)
{
    if (amount <= 0)
        return;
    worm.health -= amount;
    if (worm.health <= 0)
        worm.lastKilledByIdx = attacker;

    if (Mode(game) != GMScalesOfJustice)
        return;
    if (attacker >= 0 && attacker != worm.index && WormAt(game, attacker)) {
        GiveHealth(game, *WormAt(game, attacker), amount);
        return;
    }
    ShareAmongOthers(game, worm, amount, [](Worm& w, int share) {
        w.health += share;
        BankExcessHealth(w, w.MaxHealth());
    });
}

void GiveHealth(Game& game, Worm& worm, int amount)
{
    worm.health += amount;
    int32_t max = worm.MaxHealth();
    if (Mode(game) == GMScalesOfJustice)
        BankExcessHealth(worm, max);
    else
        worm.health = std::min(worm.health, max);
}

// In Scales of Justice the others pay for what this worm gains, and one brought to 0 or below by
// it is recorded as killed by the healed worm.
void HealWorm(Game& game, Worm& worm, int amount)
{
    GiveHealth(game, worm, amount);
    if (Mode(game) != GMScalesOfJustice)
        return;
    ShareAmongOthers(game, worm, amount, [&](Worm& w, int share) {
        // A share can be 0, as 2 among three gives 0, 1, 1; such a worm keeps the killer it
        // already has recorded.
        if (share > 0) {
            w.health -= share;
            if (w.health <= 0)
                w.lastKilledByIdx = worm.index;
        }
    });
}

void SpawnBonus(Game& game)
{
    const Common& common = *game.common;
    const Settings& set = *game.settings;
    const Level& level = game.level;

    if (set.maxBonuses <= 0 || game.bonuses.count >= static_cast<uint64_t>(set.maxBonuses))
        return;

    // The spawn rectangle, clamped to the level.
    int rx = common.H(Hack::BonusSpawnRect) ? common.C(Constant::BonusSpawnRectX) : 0;
    int ry = common.H(Hack::BonusSpawnRect) ? common.C(Constant::BonusSpawnRectY) : 0;
    int64_t x1 = std::max<int64_t>(rx, 0), y1 = std::max<int64_t>(ry, 0);
    int64_t x2 = std::min<int64_t>(int64_t(rx) + common.C(Constant::BonusSpawnRectW), level.width);
    int64_t y2 = std::min<int64_t>(int64_t(ry) + common.C(Constant::BonusSpawnRectH), level.height);
    if (x2 <= x1 || y2 <= y1)
        return;

    int x = 0, y = 0;
    bool found = false;
    for (int tries = 0; tries < 50000 && !found; ++tries) {
        x = static_cast<int>(game.rand.Next(static_cast<uint32_t>(x2 - x1)) + x1);
        y = static_cast<int>(game.rand.Next(static_cast<uint32_t>(y2 - y1)) + y1);
        found = true;
        // The spot needs the 5x5 pixels around it free of solid material, cut off at the level's
        // edges. Each failed try costs two draws.
        for (int py = std::max(0, y - 2); py <= std::min(level.height - 1, y + 2) && found; ++py)
            for (int px = std::max(0, x - 2); px <= std::min(level.width - 1, x + 2); ++px)
                if (level.Mat(px, py) & MaterialSolidMask) {
                    found = false;
                    break;
                }
    }
    if (!found)
        return;

    int kind;
    // A forced kind makes no draw; otherwise the top bit of one raw draw gives 0 or 1.
    if (common.H(Hack::BonusOnlyHealth))
        kind = 1;
    else if (common.H(Hack::BonusOnlyWeapon))
        kind = 0;
    else
        kind = static_cast<int>(game.rand() >> 31);

    // A full ObjectPool hands out its last slot again, so without this test a live bonus could be
    // overwritten.
    if (game.bonuses.count >= kMaxBonuses)
        return;
    BonusObject* b = game.bonuses.Allocate();
    b->x = x << 16;
    b->y = y << 16;
    b->vy = 0;
    b->kind = kind;
    b->timer = common.bonusTimer[kind][0] +
               static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(common.bonusTimer[kind][1])));
    b->weapon = 0;

    if (kind == 0 && !common.weapons.empty()) {
        auto banned = [&](size_t w) { return w < set.weapTable.size() && set.weapTable[w] == 2; };
        bool anyAllowed = false;
        for (size_t w = 0; w < common.weapons.size(); ++w)
            anyAllowed = anyAllowed || !banned(w);
        const uint32_t n = static_cast<uint32_t>(common.weapons.size());
        // Redrawing keeps the allowed weapons equally likely, at the cost of a varying number of
        // draws.
        uint32_t w = game.rand.Next(n);
        // Bounded: with every weapon banned the first draw stays.
        for (int tries = 0; anyAllowed && banned(w) && tries < 100000; ++tries)
            w = game.rand.Next(n);
        b->weapon = static_cast<int32_t>(w);
    }

    SObject::Create(7, game, x, y, -1, nullptr, nullptr);
}

// Halves the zone while no free place is found, and the smaller size stays for later moves. From
// width 40 it tries 40, 20, 10 and 5, then gives up at 2 with the zone's place, holder and timer
// unchanged.
void RelocateZone(Game& game)
{
    while (game.zoneWidth >= 5) {
        int32_t x = 0, y = 0;
        if (game.level.FindFreeArea(game.rand, game.zoneWidth, game.zoneHeight - 8, x, y)) {
            game.zone[0] = x;
            game.zone[1] = y;
            game.zone[2] = x + game.zoneWidth;
            game.zone[3] = y + game.zoneHeight;
            game.zoneCandidate = -1;
            game.zoneHoldCounter = 0;
            game.zoneHolder = -1;
            game.zoneTimer = game.settings->zoneTimeout * 70;
            return;
        }
        game.zoneWidth /= 2;
        game.zoneHeight /= 2;
    }
}

bool CheckSpawnArea(const Game& game, int enemyX, int enemyY, int lastX, int lastY, int x, int y)
{
    const Common& common = *game.common;
    const Level& level = game.level;
    const int d1 = common.C(Constant::WormMinSpawnDistLast);
    const int d2 = common.C(Constant::WormMinSpawnDistEnemy);

    if (Abs(lastX) <= d1 && Abs(lastY - y) <= d1)
        return false;
    if (Abs(enemyX - x) <= d2 && Abs(enemyY - y) <= d2)
        return false;
    // Only rock in the 6x8 pixels around the point rejects it here; other material is accepted.
    for (int py = std::max(y - 4, 0); py < std::min(y + 4, level.height - 1); ++py)
        for (int px = std::max(x - 3, 0); px < std::min(x + 3, level.width - 1); ++px)
            if (level.Mat(px, py) & MaterialRock)
                return false;
    return true;
}

namespace {

void ProcessTag(Game& game)
{
    for (auto& w : game.worms)
        if (!w->visible)
            return;
    Worm* it = WormAt(game, game.lastKilledIdx);
    // One step per 70 frames, stopping at timeToLose, where IsGameOver reports the end.
    if (it && game.frameCount % 70 == 0 && it->timer < game.settings->timeToLose)
        ++it->timer;
}

// A lone worm raises zoneHoldCounter to 70 to become holder. A different lone worm must first run
// it down, so taking a fully held zone needs 70 frames down and 70 up. With two or more inside,
// the counter freezes and the holder keeps scoring.
void ProcessHoldazone(Game& game)
{
    const int32_t* z = game.zone;
    int inZone = -1, inside = 0;
    for (size_t i = 0; i < game.worms.size(); ++i) {
        const Worm& w = *game.worms[i];
        int px = w.pos.x >> 16, py = w.pos.y >> 16;
        if (w.visible && px >= z[0] && px < z[2] && py >= z[1] && py < z[3]) {
            ++inside;
            inZone = static_cast<int>(i);
        }
    }
    // An empty zone counts as occupied by its holder, who therefore keeps it after leaving.
    if (inside == 0)
        inZone = game.zoneHolder;

    enum { HolderStep, HeldStep, FreeStep } next = HolderStep;
    int holder = game.zoneHolder;
    if (inside >= 2) {
        next = HolderStep;
    } else if (inZone >= 0 && (game.zoneCandidate == inZone || game.zoneHoldCounter == 0)) {
        game.zoneCandidate = inZone;
        if (game.zoneHoldCounter < 70) {
            ++game.zoneHoldCounter;
            if (game.zoneHoldCounter == 70 && inZone != game.zoneHolder) {
                game.zoneHolder = inZone;
                int32_t t = game.settings->zoneTimeout * 70;
                // A new holder adds a quarter of the full time, capped at the full time: with
                // zoneTimeout 10, t is 700, so 300 becomes 475 and 600 becomes 700.
                game.zoneTimer = std::min(game.zoneTimer + t / 4, t);
                holder = inZone;
                next = HeldStep;
            }
        }
    } else {
        if (game.zoneHoldCounter != 0)
            --game.zoneHoldCounter;
        // At 0 the holder loses the zone, and the lone worm inside, or -1 for none, becomes the
        // candidate.
        if (game.zoneHoldCounter == 0) {
            game.zoneCandidate = inZone;
            game.zoneHolder = -1;
            next = FreeStep;
        }
    }
    if (next == HolderStep) {
        holder = game.zoneHolder;
        next = holder < 0 ? FreeStep : HeldStep;
    }

    if (next == HeldStep) {
        if (game.frameCount % 70 == 0)
            if (Worm* w = WormAt(game, holder))
                ++w->timer;
        if (--game.zoneTimer <= 0)
            RelocateZone(game);
    } else if (game.frameCount % 4 == 0) {
        // Without a holder the zone's timer runs at a quarter of the speed.
        if (--game.zoneTimer <= 0)
            RelocateZone(game);
    }
}

}  // namespace

void ProcessGameMode(Game& game)
{
    if (Mode(game) == GMGameOfTag)
        ProcessTag(game);
    else if (Mode(game) == GMHoldazone)
        ProcessHoldazone(game);
}
