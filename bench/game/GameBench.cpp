/*
 * Times level generation, the frame step and the ways of storing or copying a match: snapshot,
 * checksum, detached copy and saved record. The storage benchmarks all start from FullMatch, so
 * they measure a match with full pools at the given level size. Set-up such as preparing a
 * snapshot, digging or making the record to load happens before the timed loop.
 */
#include <benchmark/benchmark.h>

#include "game/Snapshot.h"
#include "tests/game/GameTestCommon.h"

using namespace gametest;

namespace {

void BM_GenerateRandomLevel(benchmark::State& state)
{
    auto common = MakeTestCommon();
    Settings settings;
    settings.randomMapWidth = int(state.range(0));
    settings.randomMapHeight = int(state.range(1));
    Level level(*common);
    uint32_t seed = 1;
    for (auto _ : state) {
        // A new seed each iteration averages the time over different levels, while the same Level
        // object is filled again and again.
        Rand rand(seed++);
        level.GenerateRandom(*common, settings, rand);
        benchmark::DoNotOptimize(level.data.data());
    }
}
BENCHMARK(BM_GenerateRandomLevel)->Args({504, 350})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

// One frame of a two-worm match; idle (no keys) or with the scripted players.
void BM_FrameStep(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    TestMatch m(4919);
    m.Run(0, 200);  // both worms spawned
    // Continues the count from the 200 frames already run, so the scripted controls follow on from
    // them.
    int frame = 200;
    for (auto _ : state) {
        if (busy)
            m.SetControls(frame);
        else
            m.game->ClearControls();
        m.game->ProcessFrame();
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A match of the given level size with every pool and the particle list full.
std::unique_ptr<TestMatch> FullMatch(int w, int h)
{
    auto m = std::make_unique<TestMatch>(7, w, h);
    Game& g = *m->game;
    while (!g.bonuses.IsFull())
        g.bonuses.Allocate()->x = 1;
    while (!g.wobjects.IsFull())
        g.wobjects.Allocate(0, 0)->type = &m->common->weapons[0];
    while (!g.sobjects.IsFull())
        g.sobjects.Allocate()->type = 1;
    while (!g.nobjects.IsFull())
        g.nobjects.Allocate(0, 0)->type = &m->common->nobjects[2];
    while (g.particleCount < g.particleCapacity)
        g.AllocateParticle();
    return m;
}

// Spreads the changes over the level by stepping the position with the frame number and wrapping
// it 16 pixels short of the right and bottom edges. At 504x350, frame 14 gives x = 518 % 488 = 30
// and y = 154. Both sides of the level must be larger than 16, or the remainder has a zero or
// negative divisor.
void Dig(Game& g, const Common& common, int frame)
{
    // About the pixels an explosion changes in a frame.
    ApplyDirtEffect(common, g.rand, g.level, 2, (frame * 37) % (g.level.width - 16),
                    (frame * 11) % (g.level.height - 16));
}

void BM_SaveSnapshot(benchmark::State& state)
{
    auto m = FullMatch(int(state.range(0)), int(state.range(1)));
    Game& g = *m->game;
    auto s = std::make_unique<GameSnapshot>();
    s->Prepare(g);
    // This first save comes before the digging, so the changes below are made after the snapshot
    // already holds a full state.
    g.SaveSnapshot(*s);
    int frame = 0;
    for (int i = 0; i < 200; ++i)
        Dig(g, *m->common, frame++);  // a dirty list as after a few seconds of play
    for (auto _ : state) {
        g.SaveSnapshot(*s);
        benchmark::DoNotOptimize(s->pixels.data());
    }
}

void BM_RestoreSnapshot(benchmark::State& state)
{
    auto m = FullMatch(int(state.range(0)), int(state.range(1)));
    Game& g = *m->game;
    auto s = std::make_unique<GameSnapshot>();
    s->Prepare(g);
    // Saved before the digging, so the restore has level changes to undo. The timed loop makes
    // none of its own.
    g.SaveSnapshot(*s);
    for (int i = 0; i < 200; ++i)
        Dig(g, *m->common, i);
    for (auto _ : state) {
        g.RestoreSnapshot(*s);
        benchmark::DoNotOptimize(g.level.data.data());
    }
}

void BM_Checksum(benchmark::State& state)
{
    auto m = FullMatch(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(m->game->ComputeChecksum());
}

void BM_DetachedCopy(benchmark::State& state)
{
    auto m = FullMatch(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // The copy is made, detached and destroyed within each iteration, so its allocation and
        // release count towards the time.
        Game copy(*m->game);
        copy.DetachCopy(false);
        benchmark::DoNotOptimize(copy.level.data.data());
    }
}

void BM_SaveRecord(benchmark::State& state)
{
    auto m = FullMatch(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(m->game->SaveState());
}

void BM_LoadRecord(benchmark::State& state)
{
    auto m = FullMatch(int(state.range(0)), int(state.range(1)));
    const std::vector<uint8_t> record = m->game->SaveState();
    // One separate game takes every load, so each iteration after the first overwrites the state
    // left by the one before.
    Game target(m->common, std::make_shared<Settings>(), std::make_shared<NullSoundPlayer>(), false, 1);
    for (auto _ : state) {
        target.LoadState(record);
        benchmark::DoNotOptimize(target.level.data.data());
    }
}

// Starts at Args without an arrow so it can follow "->" in the lines below; the two numbers reach
// the benchmarks as range(0), the width, and range(1), the height.
#define SIZES Args({504, 350})->Args({2048, 2048})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SaveSnapshot)->SIZES;
BENCHMARK(BM_RestoreSnapshot)->SIZES;
BENCHMARK(BM_Checksum)->SIZES;
BENCHMARK(BM_DetachedCopy)->SIZES;
BENCHMARK(BM_SaveRecord)->SIZES;
BENCHMARK(BM_LoadRecord)->SIZES;

}  // namespace
