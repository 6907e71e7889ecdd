// The frame step under the heaviest load the pools allow: 600 weapon objects, 700 explosions,
// 600 other objects, the particle list full, and optionally a chain of 99 bonuses that set each
// other off within the frame. Every iteration starts from the same prepared state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "fs/FileSystem.h"
#include "game/BObject.h"
#include "game/Bonus.h"
#include "game/NObject.h"
#include "game/SObject.h"
#include "game/WObject.h"
#include "tests/game/GameTestCommon.h"

using namespace gametest;

namespace {

constexpr int kParticles = 700;  // the settings' default maximum

std::shared_ptr<Common> BundledTc()
{
    const std::string dir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";
    if (!std::ifstream(dir + "/tc.cfg"))
        return nullptr;
    auto c = std::make_shared<Common>();
    LoadTc(*c, NodeFromNativePath(dir));
    return c;
}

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
    auto m = std::make_unique<TestMatch>(4919, 504, 350, std::move(common));
    Game& g = *m->game;
    const Common& c = *m->common;
    m->settings->bloodParticleMax = kParticles;
    g.particleCapacity = kParticles;
    g.particles.assign(kParticles, BObject{});
    m->Run(0, 200);  // both worms in the level

    std::mt19937 place(7);
    auto pos = [&] {
        return IVec2{int32_t(place() % uint32_t(g.level.width)) << 16, int32_t(place() % uint32_t(g.level.height)) << 16};
    };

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

    for (size_t k = 0; !g.wobjects.IsFull(); ++k) {
        const WeaponType& t = c.weapons[k % c.weapons.size()];
        WObject::Create(t, g, int(place() % 128), IVec2{}, t.speed, pos(), int(k % 2), &t);
    }
    while (!g.sobjects.IsFull()) {
        SObject* s = g.sobjects.Allocate();
        s->type = int32_t(place() % c.sobjects.size());
        IVec2 p = pos();
        s->x = (p.x >> 16) - 8;
        s->y = (p.y >> 16) - 8;
        s->timer = std::max(1, c.sobjects[size_t(s->type)].animDelay);
    }
    for (size_t k = 0; !g.nobjects.IsFull(); ++k)
        NObject::CreateDirected(c.nobjects[k % c.nobjects.size()], g, int(place() % 128), IVec2{}, pos(), 0,
                                int(k % 2), nullptr);
    while (g.particleCount < g.particleCapacity)
        BObject::Create(g, pos(), IVec2{int32_t(place() % 0x20000) - 0x10000, 0});
    return m;
}

void FrameWithFullPools(benchmark::State& state, std::shared_ptr<Common> common)
{
    if (!common) {
        state.SkipWithError("no bundled TC");
        return;
    }
    const bool chain = state.range(0) != 0;
    auto m = StressedMatch(std::move(common), chain);
    const Game& base = *m->game;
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
    state.SetItemsProcessed(state.iterations());
    state.counters["bonusesLeft"] = benchmark::Counter(double(bonusesLeft), benchmark::Counter::kAvgIterations);
}

void BM_FullPoolsFrameTestTc(benchmark::State& state) { FrameWithFullPools(state, MakeTestCommon()); }
void BM_FullPoolsFrameBundledTc(benchmark::State& state)
{
    static std::shared_ptr<Common> common = BundledTc();
    // A copy: the match set-up fits the spawn rectangles to its level.
    FrameWithFullPools(state, common ? std::make_shared<Common>(*common) : nullptr);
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
    for (WeaponType& w : c->weapons) {
        w.parts = kTcMaxParts;
        w.splinterAmount = kTcMaxSplinters;
        w.splinterType = 2;
        w.bloodOnHit = bloodOnHit;
        w.timeToExplo = std::max(w.timeToExplo, 1);
        if (w.createOnExp < 0)
            w.createOnExp = 1;
    }
    for (NObjectType& n : c->nobjects) {
        n.splinterAmount = kTcMaxSplinters;
        n.splinterType = 2;
        n.bloodOnHit = bloodOnHit;
        n.timeToExplo = std::max(n.timeToExplo, 1);
        if (n.createOnExp < 0)
            n.createOnExp = 1;
    }
    for (SObjectType& o : c->sobjects) {
        o.detectRange = kTcMaxDetectRange;
        o.damage = std::max(o.damage, 1);
    }
    ValidateTc(*c);  // every value above is one a TC may have
    return c;
}

void BM_LargestAcceptedValuesFrame(benchmark::State& state)
{
    static std::shared_ptr<Common> bundled = BundledTc();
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
        if (i % 2 == 0) {
            o.x = g.worms[i / 2 % 2]->pos.x;
            o.y = g.worms[i / 2 % 2]->pos.y;
        }
    }
    for (size_t i = 0; i < kMaxNObjects; ++i) {
        NObject& n = g.nobjects.slots[i];
        n.timer = 1;
        if (i % 2 == 0) {
            n.x = g.worms[i / 2 % 2]->pos.x;
            n.y = g.worms[i / 2 % 2]->pos.y;
        }
    }
    const Game& base = g;
    Game work(base);
    for (auto _ : state) {
        state.PauseTiming();
        work = base;
        work.DetachCopy(true);
        state.ResumeTiming();
        work.ProcessFrame();
        benchmark::DoNotOptimize(work.level.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LargestAcceptedValuesFrame)->ArgName("blood")->Arg(100)->Arg(kTcMaxBloodLimit)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPoolsFrameTestTc)->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPoolsFrameBundledTc)->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
