/*
 * Accumulates match statistics per worm and per weapon, plus heatmaps of damage and presence. A
 * frame runs as BeginFrameWith, then the events, then EndFrameWith: the first pushes a health
 * sample that DamageAt adds to, and the last advances the frame counter that stamps the start and
 * end of lives. FinishWith closes lives still open and stores the final counts. The base
 * recorder's hooks do nothing, so a Game can report events without asking which recorder it holds.
 */
#include "game/Stats.h"

#include <algorithm>
#include <chrono>

void StatsRecorder::AddPotentialDamage(const Worm*, const WeaponType*, int) {}
void StatsRecorder::AddPotentialDamage(const Worm*, const WeaponType*, int, std::uint64_t) {}
void StatsRecorder::AddDamage(const Worm*, const WeaponType*, const Worm*, int, bool) {}
void StatsRecorder::AddShot(const Worm*, const WeaponType*) {}
void StatsRecorder::AddHit(const Worm*, const WeaponType*, const Worm*) {}
void StatsRecorder::BeginLife(const Worm*) {}
void StatsRecorder::EndLife(const Worm*) {}
void StatsRecorder::BeginFrame(const Game&) {}
void StatsRecorder::EndFrame(const Game&) {}
void StatsRecorder::Finish(const Game&) {}
void StatsRecorder::AddAiTime(const Worm*, std::uint64_t) {}
void StatsRecorder::BeginMatch(int, int) {}

// Raising every size to at least 1 keeps the divisions in CellX and CellY defined and gives At a
// cell to return.
Heatmap::Heatmap(int cellsW_, int cellsH_, int fullW_, int fullH_)
    : cellsW(std::max(cellsW_, 1)),
      cellsH(std::max(cellsH_, 1)),
      fullW(std::max(fullW_, 1)),
      fullH(std::max(fullH_, 1)),
      cells(static_cast<std::size_t>(cellsW) * static_cast<std::size_t>(cellsH), 0)
{}

int Heatmap::CellX(int x) const
{
    // The product is formed in 64 bits. With 252 cells over 504 pixels, x = 101 lands in cell 50;
    // points outside the level count in the border cells.
    long long c = static_cast<long long>(cellsW) * x / fullW;
    return static_cast<int>(std::clamp<long long>(c, 0, cellsW - 1));
}

int Heatmap::CellY(int y) const
{
    long long c = static_cast<long long>(cellsH) * y / fullH;
    return static_cast<int>(std::clamp<long long>(c, 0, cellsH - 1));
}

void Heatmap::Inc(int x, int y) { At(CellX(x), CellY(y)) += 1; }

void Heatmap::Splat(int x, int y, int c)
{
    // An amount of 10 adds 160 to the centre cell and nothing to the four corners. Weight that
    // falls outside the grid is dropped, so a splat at the edge adds less in total.
    static constexpr int weights[5][5] = {
        {0, 12, 16, 12, 0},   {12, 15, 16, 15, 12}, {16, 16, 16, 16, 16},
        {12, 15, 16, 15, 12}, {0, 12, 16, 12, 0},
    };
    int a = CellX(x);
    int b = CellY(y);
    for (int dy = -2; dy <= 2; ++dy) {
        int cy = b + dy;
        if (cy < 0 || cy >= cellsH)
            continue;
        for (int dx = -2; dx <= 2; ++dx) {
            int cx = a + dx;
            int w = weights[dy + 2][dx + 2];
            if (w == 0 || cx < 0 || cx >= cellsW)
                continue;
            At(cx, cy) += w * c;
        }
    }
}

WormStats::WormStats()
{
    for (int i = 0; i < kWeaponCount; ++i)
        weapons[static_cast<std::size_t>(i)].weaponIndex = i;
}

// The steady clock does not go backwards, but its starting point is arbitrary, so only differences
// between two readings mean anything.
std::uint64_t SteadyStatsClock()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

NormalStatsRecorder::NormalStatsRecorder(int levelWidth, int levelHeight, StatsClock clock_)
    : clock(clock_ ? clock_ : &SteadyStatsClock)
{
    BeginMatch(levelWidth, levelHeight);
    // Gives EndFrameWith a sensible start time even if no frame has been begun yet.
    frameStartTime = clock();
}

// Null for an index out of range is what lets the event methods ignore unknown worms.
WormStats* NormalStatsRecorder::Stats(int worm)
{
    if (worm < 0 || worm >= kWormCount)
        return nullptr;
    return &worms[static_cast<std::size_t>(worm)];
}

namespace {
// Accepts the null that Stats may return, so callers can chain the two lookups and test once.
WeaponStats* WeaponOf(WormStats* w, int weapon)
{
    if (!w || weapon < 0 || weapon >= WormStats::kWeaponCount)
        return nullptr;
    return &w->weapons[static_cast<std::size_t>(weapon)];
}
}  // namespace

void NormalStatsRecorder::PotentialDamageAt(int worm, int weapon, int amount, std::uint64_t times)
{
    if (disabled)
        return;
    // Unsigned arithmetic makes an overflow wrap instead of being undefined. Cutting times to 32
    // bits does not change the wrapped result.
    if (WeaponStats* s = WeaponOf(Stats(worm), weapon))
        s->potentialDamage = int(uint32_t(s->potentialDamage) + uint32_t(amount) * uint32_t(times));
}

void NormalStatsRecorder::DamageAt(int attacker, int weapon, int victim, int victimX, int victimY, int amount,
                                   bool repeat)
{
    if (disabled)
        return;
    // The victim's side is booked first, so damage from an unknown attacker or without a weapon
    // still counts as received.
    WormStats* v = Stats(victim);
    if (!v)
        return;
    v->damageReceived += amount;
    // The series is empty until the first frame begins; damage before that goes into the total
    // alone.
    if (!v->healthSeries.empty())
        v->healthSeries.back().damage += amount;
    v->damageHeatmap.Splat(victimX, victimY, amount);

    WormStats* a = Stats(attacker);
    if (!a)
        return;
    // Self-inflicted damage stays out of damageDealt and out of the weapon's totals.
    if (attacker == victim) {
        a->damageToSelf += amount;
        return;
    }
    a->damageDealt += amount;
    WeaponStats* s = WeaponOf(a, weapon);
    if (!s)
        return;
    // A first hit of 10 followed by a repeat of 10 leaves firstHitDamage at 10 and totalDamage at
    // 20.
    if (!repeat)
        s->firstHitDamage += amount;
    s->totalDamage += amount;
}

void NormalStatsRecorder::ShotAt(int worm, int weapon)
{
    if (disabled)
        return;
    if (WeaponStats* s = WeaponOf(Stats(worm), weapon))
        s->shots += 1;
}

void NormalStatsRecorder::HitAt(int worm, int weapon, int victim)
{
    if (disabled || worm == victim)
        return;
    if (WeaponStats* s = WeaponOf(Stats(worm), weapon))
        s->hits += 1;
}

void NormalStatsRecorder::BeginLifeAt(int worm)
{
    if (disabled)
        return;
    if (WormStats* w = Stats(worm))
        w->lifeStart = static_cast<int>(frame);
}

void NormalStatsRecorder::EndLifeAt(int worm)
{
    if (disabled)
        return;
    if (WormStats* w = Stats(worm)) {
        w->lives.push_back({w->lifeStart, static_cast<int>(frame)});
        // -1 marks that no life is open, which keeps FinishWith from adding this span again.
        w->lifeStart = -1;
    }
}

void NormalStatsRecorder::AiTimeAt(int worm, std::uint64_t ns)
{
    if (disabled)
        return;
    if (WormStats* w = Stats(worm))
        w->aiTime += ns;
}

void NormalStatsRecorder::BeginFrameWith(const std::vector<StatsWormSample>& samples)
{
    if (disabled)
        return;
    frameStartTime = clock();
    for (int i = 0; i < kWormCount; ++i) {
        // Samples are matched by their index field, not their place in the list. A worm without a
        // sample gets no entry this frame, so its series can be shorter than the frame count.
        auto it = std::find_if(samples.begin(), samples.end(),
                               [i](const StatsWormSample& s) { return s.index == i; });
        if (it == samples.end())
            continue;
        // A worm that is not visible counts with full health. With a maximum of 100, health 30 and
        // 2 lives, the total is 230 while visible and 300 otherwise.
        int health = it->visible ? std::max(it->health, 0) : it->settingsHealth;
        long long total =
            static_cast<long long>(health) + static_cast<long long>(it->settingsHealth) * it->lives;
        total = std::clamp<long long>(total, INT32_MIN, INT32_MAX);
        worms[static_cast<std::size_t>(i)].healthSeries.push_back({0, static_cast<int>(total)});
    }
}

void NormalStatsRecorder::EndFrameWith(const std::vector<StatsWormSample>& samples)
{
    if (disabled)
        return;
    std::uint64_t now = clock();
    // Guards the unsigned subtraction, which would wrap to a huge time if the clock returned an
    // earlier value.
    if (now > frameStartTime)
        processingTime += now - frameStartTime;
    for (const StatsWormSample& s : samples) {
        WormStats* w = Stats(s.index);
        if (!w)
            continue;
        // Frames in which a worm is hidden count neither as presence nor as efficient or wasted
        // loading.
        if (!s.visible)
            continue;
        gameHeatmap.Inc(s.x, s.y);
        w->presenceHeatmap.Inc(s.x, s.y);
        if (s.loadingEfficient)
            w->loadingEfficientFrames += 1;
        else
            w->loadingWastedFrames += 1;
    }
    // Advanced last, so everything reported during a frame carries that frame's number.
    frame += 1;
}

// Works even when the recorder is disabled. Resetting lifeStart means a second call adds no
// duplicate span.
void NormalStatsRecorder::FinishWith(const std::vector<StatsWormSample>& samples)
{
    for (int i = 0; i < kWormCount; ++i) {
        WormStats& w = worms[static_cast<std::size_t>(i)];
        if (w.lifeStart >= 0) {
            w.lives.push_back({w.lifeStart, static_cast<int>(frame)});
            w.lifeStart = -1;
        }
        auto it = std::find_if(samples.begin(), samples.end(),
                               [i](const StatsWormSample& s) { return s.index == i; });
        if (it != samples.end()) {
            w.finalLives = it->lives;
            w.finalTimer = it->timer;
            w.finalKills = it->kills;
        }
    }
    finalFrame = frame;
}

void NormalStatsRecorder::BeginMatch(int levelWidth, int levelHeight)
{
    // One cell covers two by two pixels, so 504x350 gives 252x175. Replacing the maps clears their
    // counts; the other statistics are kept.
    int cw = std::max(levelWidth / 2, 1);
    int ch = std::max(levelHeight / 2, 1);
    gameHeatmap = Heatmap(cw, ch, levelWidth, levelHeight);
    for (WormStats& w : worms) {
        w.damageHeatmap = Heatmap(cw, ch, levelWidth, levelHeight);
        w.presenceHeatmap = Heatmap(cw, ch, levelWidth, levelHeight);
    }
}
