// Time a bot takes to decide one frame, in a running match of two bots: the planner with the
// default look-ahead (140 frames, 2 mutations, 3 plans) and with other budgets, at the default
// level size and the largest ones, and the simple bot. The match is the bundled TC on a generated level when it is there, else the test TC.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>

#include "ai/DumbTovakAI.h"
#include "ai/FollowAI.h"
#include "fs/FileSystem.h"
#include "tc/Common.h"
#include "tests/game/FullPools.h"
#include "tests/game/GameTestCommon.h"

namespace {

std::shared_ptr<Common> LoadCommon()
{
    auto common = gametest::LoadBundledTc();
    return common ? common : gametest::MakeTestCommon();
}

struct BotBench {
    std::unique_ptr<gametest::TestMatch> match;
    std::shared_ptr<WormAI> bots[2];

    BotBench(bool planner, int frames, int mutations, int plans, int width = 504, int height = 350)
    {
        match = std::make_unique<gametest::TestMatch>(4919, width, height, LoadCommon());
        Settings& s = *match->settings;
        s.aiFrames = frames;
        s.aiMutations = mutations;
        s.aiParallels = plans;
        for (int i = 0; i < 2; ++i) {
            if (planner)
                bots[i] = std::make_shared<FollowAI>(kFollowDefaultWeights, plans, i == 0, 0);
            else
                bots[i] = std::make_shared<DumbTovakAI>();
        }
        match->Run(0, 200);  // both worms in play
    }

    // One frame: both bots decide, then the match steps.
    void Frame()
    {
        Game& g = *match->game;
        for (int i = 0; i < 2; ++i)
            bots[i]->Process(g, *g.worms[size_t(i)]);
        g.ProcessFrame();
    }
};

// Frames in steady play: the first frames of a match, while the worms meet and the path
// searches and the level's changes grow, are played before timing starts.
constexpr int kSettleFrames = 500;
constexpr int kTimedFrames = 3000;
// A frame's share of real time at 70 frames a second, with the front end's own work.
constexpr double kFrameBudgetMs = 14.3;

void BM_PlannerFrame(benchmark::State& state)
{
    BotBench b(true, int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)),
               int(state.range(4)));
    for (int i = 0; i < kSettleFrames; ++i)
        b.Frame();
    double worst = 0, total = 0;
    int64_t over = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.Frame();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
        total += took.count();
        over += took.count() > kFrameBudgetMs ? 1 : 0;
    }
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["mean_ms"] = total / frames;
    state.counters["worst_ms"] = worst;
    state.counters["over_14_3ms_share"] = double(over) / frames;
    state.SetLabel("two bots and one match frame per iteration, in steady play");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlannerFrame)
    ->Args({140, 2, 3, 504, 350})
    ->Args({70, 2, 3, 504, 350})
    ->Args({350, 4, 4, 504, 350})
    ->Args({140, 2, 3, 2048, 2048})
    ->Args({140, 2, 3, 4096, 4096})
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMillisecond);

void BM_SimpleBotFrame(benchmark::State& state)
{
    BotBench b(false, 0, 0, 0);
    for (auto _ : state)
        b.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimpleBotFrame)->Unit(benchmark::kMicrosecond);

// The path grid of a default level: refresh and a search across it.
void BM_NavGridSearch(benchmark::State& state)
{
    gametest::TestMatch m(4919, int(state.range(0)), int(state.range(1)), LoadCommon());
    NavGrid grid;
    const Level& level = m.game->level;
    for (auto _ : state) {
        grid.Refresh(level);
        grid.Seed(grid.CellAt(4, 4));
        benchmark::DoNotOptimize(grid.Cost(grid.CellAt(level.width - 5, level.height - 5)));
    }
}
BENCHMARK(BM_NavGridSearch)->Args({504, 350})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

}  // namespace
