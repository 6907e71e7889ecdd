// The frame step under the heaviest load the pools allow: 600 weapon objects, 700 explosions,
// 600 other objects, the particle list full, and optionally a chain of 99 bonuses that set each
// other off within the frame. Every iteration starts from the same prepared state. Then the
// same for pools filled to a share, and frames of a match whose pools are kept full.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "tests/game/FullPools.h"

using namespace gametest;

namespace {

constexpr int kParticles = 700;  // the settings' default maximum

// The weapon whose explosion reaches furthest among those with a fuse: it lights the chain.
const WeaponType* Detonator(const Common& common)
{
    const WeaponType* best = nullptr;
    int bestRange = 0;
    for (const WeaponType& w : common.weapons) {
        if (w.timeToExplo <= 0 || w.createOnExp < 0 || size_t(w.createOnExp) >= common.sobjects.size())
            continue;
        int r = common.sobjects[size_t(w.createOnExp)].detectRange;
        if (r > bestRange) {
            best = &w;
            bestRange = r;
        }
    }
    return best;
}

// A started match with every pool and the particle list full of live objects spread over the
// level; with `chain`, the 99 bonuses stand in rows closer than the bonus explosion's range and a
// weapon object whose fuse runs out this frame sits on the first of them.
std::unique_ptr<TestMatch> StressedMatch(std::shared_ptr<Common> common, bool chain, int width = 504,
                                         int height = 350)
{
    auto m = StartedMatch(std::move(common), kParticles, width, height);
    Game& g = *m->game;
    const Common& c = *m->common;
    std::mt19937 place(7);

    if (chain) {
        g.bonuses.Clear();
        const int range = std::max(2, c.sobjects.empty() ? 2 : c.sobjects[0].detectRange);
        const int step = std::max(1, range - 1);
        const int perRow = std::max(1, (g.level.width - 40) / step);
        for (size_t i = 0; i < kMaxBonuses; ++i) {
            BonusObject* b = g.bonuses.Allocate();
            int col = int(i) % perRow, row = int(i) / perRow;
            // Rows run back and forth so each bonus is within range of the one before.
            int x = 20 + (row % 2 ? perRow - 1 - col : col) * step;
            b->x = x << 16;
            b->y = (40 + row * step) << 16;
            b->kind = int32_t(i % 2);
            b->timer = 100000;
        }
        if (const WeaponType* d = Detonator(c)) {
            WObject* o = WObject::Create(*d, g, 0, IVec2{}, 0,
                                         IVec2{g.bonuses.slots[0].x, g.bonuses.slots[0].y}, 0, d);
            o->timer = 0;
        }
    }
    TopUpPools(g, place, PoolLoad{});
    return m;
}

// One frame from a fresh copy of `base` each iteration, the copy made outside the timing; the
// bonuses left after the frames, summed.
uint64_t TimeFrameFromCopies(benchmark::State& state, const Game& base)
{
    Game work(base);
    uint64_t bonusesLeft = 0;
    for (auto _ : state) {
        state.PauseTiming();
        work = base;
        work.DetachCopy(true);  // own worms and views, so every frame starts from the same state
        state.ResumeTiming();
        work.ProcessFrame();
        bonusesLeft += work.bonuses.count;
        benchmark::DoNotOptimize(work.level.data.data());
    }
    return bonusesLeft;
}

void FrameWithFullPools(benchmark::State& state, std::shared_ptr<Common> common)
{
    if (!common) {
        state.SkipWithError("no bundled TC");
        return;
    }
    const bool chain = state.range(0) != 0;
    auto m = StressedMatch(std::move(common), chain);
    const uint64_t bonusesLeft = TimeFrameFromCopies(state, *m->game);
    state.SetItemsProcessed(state.iterations());
    state.counters["bonusesLeft"] =
        benchmark::Counter(double(bonusesLeft), benchmark::Counter::kAvgIterations);
}

void BM_FullPoolsFrameTestTc(benchmark::State& state) { FrameWithFullPools(state, MakeTestCommon()); }
void BM_FullPoolsFrameBundledTc(benchmark::State& state)
{
    static std::shared_ptr<Common> common = LoadBundledTc();
    // A copy: the match set-up fits the spawn rectangles to its level.
    FrameWithFullPools(state, common ? std::make_shared<Common>(*common) : nullptr);
}

// The first frame with every pool and the particle list filled to the same share: the time
// per live object (perObject, in seconds) should not grow as the pools fill.
void BM_FrameCostPerObject(benchmark::State& state)
{
    static std::shared_ptr<Common> common = LoadBundledTc();
    if (!common) {
        state.SkipWithError("no bundled TC");
        return;
    }
    auto m = StartedMatch(std::make_shared<Common>(*common), kParticles);
    std::mt19937 place(7);
    TopUpPools(*m->game, place, PoolLoad::Percent(*m->game, int(state.range(0))));
    const Game& base = *m->game;
    const double live =
        double(base.wobjects.count + base.sobjects.count + base.nobjects.count + base.particleCount);
    TimeFrameFromCopies(state, base);
    state.counters["liveObjects"] = live;
    state.counters["perObject"] = benchmark::Counter(
        live * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Frames of a running match whose pools are topped up to full before every frame (outside the
// timing); every 64 frames it starts again from the same state, so the level is not dug away.
void BM_FullPoolsKeptFull(benchmark::State& state)
{
    static std::shared_ptr<Common> common = LoadBundledTc();
    if (!common) {
        state.SkipWithError("no bundled TC");
        return;
    }
    auto m = StartedMatch(std::make_shared<Common>(*common), kParticles);
    const Game& base = *m->game;
    Game work(base);
    std::mt19937 place;
    size_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (frame % 64 == 0) {
            work = base;
            work.DetachCopy(true);
            place.seed(7);
        }
        TopUpPools(work, place, PoolLoad{}, frame++);
        state.ResumeTiming();
        work.ProcessFrame();
        benchmark::DoNotOptimize(work.level.data.data());
    }
}

// The largest value of `field` in 0..most at which weapon `index` stays within the frame cost
// the TC check allows; each count the cost is made of only adds to it.
void LargestAccepted(const Common& c, size_t index, int& field, int most)
{
    int lo = 0, hi = most;
    while (lo < hi) {
        field = lo + (hi - lo + 1) / 2;
        if (EstimateShotFrameCost(c, index).Total() <= kTcMaxObjectFrameCost)
            lo = field;
        else
            hi = field - 1;
    }
    field = lo;
}

// A copy of sobject 1, with damage and a dirt effect, appended for weapon `index` alone: its
// range the largest the weapon's frame cost allows where `use` puts it.
int OwnExplosion(Common& c, size_t index, int WeaponType::*use)
{
    SObjectType s = c.sobjects[1];
    s.id = "stress" + std::to_string(index);
    s.index = int(c.sobjects.size());
    s.damage = 1;
    s.dirtEffect = 0;
    c.sobjects.push_back(s);
    c.weapons[index].*use = s.index;
    LargestAccepted(c, index, c.sobjects.back().detectRange, kTcMaxDetectRange);
    return s.index;
}

// The bundled TC with every count at the largest value the TC check accepts (weapon parts,
// splinters of weapons and objects, blood on hits, explosion range, BloodLimit), the pools full
// and every weapon and other object blowing up in the same frame next to both worms. A weapon
// whose shot would then cost more in a frame than the check allows (several steps a frame)
// takes the largest blood on hits, then splinters, that fit; the level-crossing weapon, whose
// steps take nearly all of it, gets an explosion of its own with the largest range that fits.
// The argument is the `blood` setting: the TC's BloodLimit is the largest any source can set;
// the larger values are what an unclamped settings file or replay used to bring in.
std::shared_ptr<Common> LargestAcceptedTc(const Common& bundled)
{
    auto c = std::make_shared<Common>(bundled);
    c->constants[Constant::BloodLimit] = kTcMaxBloodLimit;
    const int bloodOnHit = kTcMaxBloodDrops * 100 / kTcMaxBloodLimit;
    // Weapons and other objects share these fields.
    auto largest = [&](auto& t) {
        t.splinterAmount = kTcMaxSplinters;
        t.splinterType = 2;
        t.bloodOnHit = bloodOnHit;
        t.timeToExplo = std::max(t.timeToExplo, 1);
        if (t.createOnExp < 0)
            t.createOnExp = 1;
    };
    for (SObjectType& o : c->sobjects) {
        o.detectRange = kTcMaxDetectRange;
        o.damage = std::max(o.damage, 1);
    }
    for (size_t i = 0; i < c->weapons.size(); ++i) {
        WeaponType& w = c->weapons[i];
        w.parts = kTcMaxParts;
        largest(w);
        if (int(i) == kTcLevelSpanWeapon) {
            w.splinterAmount = 0;
            LargestAccepted(*c, i, w.bloodOnHit, bloodOnHit);
            OwnExplosion(*c, i, &WeaponType::createOnExp);
            LargestAccepted(*c, i, w.splinterAmount, kTcMaxSplinters);
        } else if (EstimateShotFrameCost(*c, i).Total() > kTcMaxObjectFrameCost) {
            LargestAccepted(*c, i, w.bloodOnHit, bloodOnHit);
            LargestAccepted(*c, i, w.splinterAmount, kTcMaxSplinters);
        }
    }
    for (NObjectType& n : c->nobjects)
        largest(n);
    ValidateTc(*c);  // every value above is one a TC may have
    return c;
}

// Which shots the frame holds besides the other objects that all blow up.
enum Shots { kShotsBlowUp, kShotsCrossingTheLevel, kShotsWithTrails };

// Makes weapon `index` a shot that stays where it is (no speed, no gravity, no worm contact,
// no blow-up on the ground) until its fuse runs out on the last of its `steps` steps.
void Lingering(WeaponType& w, int steps)
{
    w.speed = 0;
    w.gravity = 0;
    w.distribution = 0;
    w.bounce = 0;
    w.explGround = false;
    w.wormCollide = false;
    w.hitDamage = 0;
    w.blowAway = 0;
    w.bloodOnHit = 0;
    w.timeToExplo = steps;
    w.timeToExploV = 0;
}

// The weapon pool refilled with shots of weapon `index`, every one at rest and blowing up on its
// last step this frame; `onWorms` of every two sit on a worm, the others anywhere in the air
// (with `inAir`) or anywhere at all.
void FillWithShots(Game& g, size_t index, int steps, bool onWorms, bool inAir)
{
    const WeaponType& w = g.common->weapons[index];
    std::mt19937 place(11);
    g.wobjects.Clear();
    for (size_t k = 0; !g.wobjects.IsFull(); ++k) {
        IVec2 pos = g.worms[k / 2 % 2]->pos;
        if (!onWorms || k % 2) {
            const int x = int(place() % uint32_t(g.level.width)), y = int(place() % uint32_t(g.level.height));
            if (inAir && (g.level.materials[size_t(x) + size_t(y) * size_t(g.level.width)] & 7))
                continue;
            pos = IVec2{x << 16, y << 16};
        }
        WObject* o = WObject::Create(w, g, 0, IVec2{}, 0, pos, int(k % 2), &w);
        o->vx = o->vy = 0;
        o->timer = steps - 1;
    }
}

void BM_LargestAcceptedValuesFrame(benchmark::State& state)
{
    static std::shared_ptr<Common> bundled = LoadBundledTc();
    if (!bundled) {
        state.SkipWithError("no bundled TC");
        return;
    }
    const Shots shots = Shots(state.range(1));
    auto c = LargestAcceptedTc(*bundled);
    // The shots of the worst frames the check lets through: weapon 28 crossing the largest level
    // in every step, all in the air; or a shot of 8 steps a frame with an explosion trail of the
    // largest range that fits, half of them on the worms.
    const size_t weapon = shots == kShotsCrossingTheLevel ? size_t(kTcLevelSpanWeapon) : 0;
    const int side = shots == kShotsCrossingTheLevel ? kMaxLevelSide : 0;
    const int steps = shots == kShotsCrossingTheLevel ? 2 * kMaxLevelSide : 8;
    if (shots != kShotsBlowUp) {
        WeaponType& w = c->weapons[weapon];
        Lingering(w, steps);
        w.shotType = 4;
        w.splinterAmount = 0;
        if (shots == kShotsWithTrails) {
            w.objTrailDelay = 1;
            w.createOnExp = -1;
            OwnExplosion(*c, weapon, &WeaponType::objTrailType);
        } else {
            // No hits left: its explosion may reach further.
            LargestAccepted(*c, weapon, c->sobjects[size_t(w.createOnExp)].detectRange, kTcMaxDetectRange);
        }
        LargestAccepted(*c, weapon, w.splinterAmount, kTcMaxSplinters);
        ValidateTc(*c);
    }
    auto m = side ? StressedMatch(c, false, side, side) : StressedMatch(c, false);
    Game& g = *m->game;
    m->settings->blood = int(state.range(0));
    // Everything blows up this frame, half of it on the worms.
    for (size_t i = 0; i < kMaxWObjects; ++i) {
        WObject& o = g.wobjects.slots[i];
        o.timer = 0;
        if (i % 2 == 0)
            g.wobjects.Move(o, g.worms[i / 2 % 2]->pos.x, g.worms[i / 2 % 2]->pos.y);
    }
    for (size_t i = 0; i < kMaxNObjects; ++i) {
        NObject& n = g.nobjects.slots[i];
        n.timer = 1;
        if (i % 2 == 0)
            g.nobjects.Move(n, g.worms[i / 2 % 2]->pos.x, g.worms[i / 2 % 2]->pos.y);
    }
    if (shots != kShotsBlowUp) {
        FillWithShots(g, weapon, steps, shots == kShotsWithTrails, shots == kShotsCrossingTheLevel);
        // Worms that outlive every explosion keep bleeding to the end of the frame.
        for (auto& w : g.worms)
            w->health = 1 << 30;
    }
    TimeFrameFromCopies(state, g);
    state.SetItemsProcessed(state.iterations());
    // The shots' largest accepted explosion range (trail or blow-up) and splinters.
    const WeaponType& w = c->weapons[weapon];
    const int explosion = shots == kShotsWithTrails ? w.objTrailType : w.createOnExp;
    state.counters["range"] = explosion >= 0 ? c->sobjects[size_t(explosion)].detectRange : 0;
    state.counters["splinters"] = w.splinterAmount;
}

BENCHMARK(BM_LargestAcceptedValuesFrame)
    ->ArgNames({"blood", "shots"})
    ->Args({100, kShotsBlowUp})
    ->Args({kTcMaxBloodLimit, kShotsBlowUp})
    ->Args({100000, kShotsBlowUp})
    ->Args({kTcMaxBloodLimit, kShotsCrossingTheLevel})
    ->Args({kTcMaxBloodLimit, kShotsWithTrails})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPoolsFrameTestTc)->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPoolsFrameBundledTc)->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCostPerObject)->ArgName("percent")->DenseRange(10, 100, 15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPoolsKeptFull)->Unit(benchmark::kMicrosecond);

}  // namespace
