// The recorder's hooks that read worms, weapon types and the Game.
#include "config/Settings.h"
#include "game/Game.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

// With -1 the per-weapon totals are skipped while the worm's own totals still count.
int WeaponId(const WeaponType* weapon) { return weapon ? weapon->index : -1; }

// A frame is wasted only when some unselected slot is loading, the selected one is not, and the
// worm neither fires nor jumps sideways. With slot 2 loading and slot 0 selected the answer is
// false; selecting slot 2 makes it true.
bool LoadingEfficient(const Worm& w)
{
    if (w.Pressed(Worm::FireKey))
        return true;
    if (w.Pressed(Worm::Jump) && (w.Pressed(Worm::Left) || w.Pressed(Worm::Right)))
        return true;
    bool anyReloading = false;
    for (int i = 0; i < Worm::kSlots; ++i) {
        const WormWeapon& slot = w.weapons[i];
        if (!slot.type || slot.loadingLeft <= 0)
            continue;
        if (i == w.currentWeapon)
            return true;
        anyReloading = true;
    }
    // With nothing left to load there is nothing to waste, so the frame counts as efficient.
    return !anyReloading;
}

}  // namespace

std::vector<StatsWormSample> SampleStatsWorms(const Game& game)
{
    std::vector<StatsWormSample> out;
    out.reserve(game.worms.size());
    for (const std::shared_ptr<Worm>& p : game.worms) {
        // Skipping empty entries shifts positions in the result, which is why each sample carries
        // the worm's own index.
        if (!p)
            continue;
        const Worm& w = *p;
        StatsWormSample s;
        s.index = w.index;
        s.visible = w.visible;
        // Positions are 16.16, and the shift rounds down: half a pixel left of the level becomes
        // -1, not 0.
        s.x = w.pos.x >> 16;
        s.y = w.pos.y >> 16;
        s.health = w.health;
        // Without settings the maximum is 0, so remaining lives add nothing to the health total.
        s.settingsHealth = w.settings ? w.settings->health : 0;
        s.lives = w.lives;
        s.timer = w.timer;
        s.kills = w.kills;
        s.loadingEfficient = LoadingEfficient(w);
        out.push_back(s);
    }
    return out;
}

void NormalStatsRecorder::AddPotentialDamage(const Worm* worm, const WeaponType* weapon, int amount)
{
    if (worm && weapon)
        PotentialDamageAt(worm->index, WeaponId(weapon), amount);
}

void NormalStatsRecorder::AddPotentialDamage(const Worm* worm, const WeaponType* weapon, int amount,
                                             std::uint64_t times)
{
    if (worm && weapon)
        PotentialDamageAt(worm->index, WeaponId(weapon), amount, times);
}

void NormalStatsRecorder::AddDamage(const Worm* attacker, const WeaponType* weapon, const Worm* victim,
                                    int amount, bool repeat)
{
    if (!victim)
        return;
    // A missing attacker is passed on as -1 rather than dropping the event, because the victim's
    // damage must still be recorded.
    DamageAt(attacker ? attacker->index : -1, WeaponId(weapon), victim->index, victim->pos.x >> 16,
             victim->pos.y >> 16, amount, repeat);
}

void NormalStatsRecorder::AddShot(const Worm* worm, const WeaponType* weapon)
{
    if (worm && weapon)
        ShotAt(worm->index, WeaponId(weapon));
}

void NormalStatsRecorder::AddHit(const Worm* worm, const WeaponType* weapon, const Worm* victim)
{
    if (worm && weapon && victim)
        HitAt(worm->index, WeaponId(weapon), victim->index);
}

void NormalStatsRecorder::BeginLife(const Worm* worm)
{
    if (worm)
        BeginLifeAt(worm->index);
}

void NormalStatsRecorder::EndLife(const Worm* worm)
{
    if (worm)
        EndLifeAt(worm->index);
}

void NormalStatsRecorder::AddAiTime(const Worm* worm, std::uint64_t ns)
{
    if (worm)
        AiTimeAt(worm->index, ns);
}

void NormalStatsRecorder::BeginFrame(const Game& game)
{
    // Testing here saves building the samples for a recorder that would discard them.
    if (!disabled)
        BeginFrameWith(SampleStatsWorms(game));
}

void NormalStatsRecorder::EndFrame(const Game& game)
{
    if (!disabled)
        EndFrameWith(SampleStatsWorms(game));
}

// There is no disabled test, so open lives are closed and final counts stored in either case.
void NormalStatsRecorder::Finish(const Game& game) { FinishWith(SampleStatsWorms(game)); }
