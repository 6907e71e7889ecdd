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
std::unique_ptr<TestMatch> StressedMatch(std::shared_ptr<Common> common, bool chain)
{
    auto m = StartedMatch(std::move(common), kParticles);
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
            WObject* o = WObject::Create(*d, g, 0, IVec2{}, 0, IVec2{g.bonuses.slots[0].x, g.bonuses.slots[0].y}, 0, d);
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
    state.counters["bonusesLeft"] = benchmark::Counter(double(bonusesLeft), benchmark::Counter::kAvgIterations);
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
    const double live = double(base.wobjects.count + base.sobjects.count + base.nobjects.count + base.particleCount);
    TimeFrameFromCopies(state, base);
    state.counters["liveObjects"] = live;
    state.counters["perObject"] =
        benchmark::Counter(live * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

// The bundled TC with every count at the largest value the TC check accepts (weapon parts,
// splinters of weapons and objects, blood on hits, explosion range, BloodLimit), the pools full
// and every weapon and other object blowing up in the same frame next to both worms. The
// argument is the `blood` setting: the TC's BloodLimit is the largest any source can set; the
// larger values are what an unclamped settings file or replay used to bring in.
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
    for (WeaponType& w : c->weapons) {
        w.parts = kTcMaxParts;
        largest(w);
    }
    for (NObjectType& n : c->nobjects)
        largest(n);
    for (SObjectType& o : c->sobjects) {
        o.detectRange = kTcMaxDetectRange;
        o.damage = std::max(o.damage, 1);
    }
    ValidateTc(*c);  // every value above is one a TC may have
    return c;
}

void BM_LargestAcceptedValuesFrame(benchmark::State& state)
{
    static std::shared_ptr<Common> bundled = LoadBundledTc();
    if (!bundled) {
        state.SkipWithError("no bundled TC");
        return;
    }
    auto m = StressedMatch(LargestAcceptedTc(*bundled), false);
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
    TimeFrameFromCopies(state, g);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LargestAcceptedValuesFrame)->ArgName("blood")->Arg(100)->Arg(kTcMaxBloodLimit)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPoolsFrameTestTc)->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPoolsFrameBundledTc)->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCostPerObject)->ArgName("percent")->DenseRange(10, 100, 15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPoolsKeptFull)->Unit(benchmark::kMicrosecond);

}  // namespace
