// Rollback tick cost: a misprediction sends the live Game back to the last confirmed frame and
// simulates N frames again, saving a snapshot of each (and a checksum on the frames of the
// checksum cadence); a confirmed tick simulates one frame. At the default level size and at
// the largest common one.
#include <benchmark/benchmark.h>

#include <memory>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "net/RollbackController.h"
#include "tests/game/GameTestCommon.h"

namespace {

struct Match {
    ControllerHost host;
    std::unique_ptr<RollbackController> c;

    Match(int width, int height)
    {
        SetControllerHost(&host);
        auto common = gametest::MakeTestCommon();
        common->constants[Constant::WormSpawnRectW] = width;
        common->constants[Constant::WormSpawnRectH] = height;
        common->constants[Constant::BonusSpawnRectW] = width;
        common->constants[Constant::BonusSpawnRectH] = height;
        auto settings = std::make_shared<Settings>();
        settings->recordReplays = false;
        settings->bloodParticleMax = 300;
        settings->lives = 99;
        settings->randomMapWidth = width;
        settings->randomMapHeight = height;
        for (auto& ws : settings->worms)
            ws->weapons = {1, 2, 3, 4, 5};
        c = std::make_unique<RollbackController>(common, settings, 0, std::make_shared<NullSoundPlayer>());
        c->game.rand.Seed(4919);
        c->inputDelay = 0;
        // No peer reports its frame here: no run-ahead limit.
        c->sync.maxAdvance = 1 << 20;
        c->Focus();
        c->BeginGame();
        // Into a lively match, every frame confirmed at once.
        for (int f = 0; f < 400; ++f)
            Tick(f, gametest::ScriptedControls(f, 1));
    }
    ~Match() { SetControllerHost(nullptr); }

    void Tick(int frame, uint32_t remote)
    {
        c->localControls = gametest::ScriptedControls(frame, 0);
        c->SetRemoteInput(c->currentFrame, uint8_t(remote & 0x7f));
        c->StepGame();
    }
};

// N frames predicted, then the peer's input of the first of them arrives and differs.
void Resimulate(benchmark::State& state, int n, int width, int height)
{
    Match m(width, height);
    RollbackController& c = *m.c;
    for (auto _ : state) {
        state.PauseTiming();
        int first = c.currentFrame;
        for (int i = 0; i < n; ++i) {
            c.localControls = gametest::ScriptedControls(first + i, 0);
            c.StepGame();  // predicted: no remote input yet
        }
        // The real inputs: as predicted up to `first`, which differs.
        uint8_t predicted = c.queue.lastConfirmedRemote;
        for (int f = c.queue.lastConfirmedFrame + 1; f < first + n; ++f)
            c.SetRemoteInput(f, f == first ? uint8_t(predicted ^ 0x10) : predicted);
        state.ResumeTiming();
        c.StepGame();  // rolls back and simulates n frames again (and one new frame)
    }
    state.counters["rollbacks"] = double(c.rollbacks);
}

void BM_ResimulateFrames(benchmark::State& state) { Resimulate(state, int(state.range(0)), 504, 350); }
BENCHMARK(BM_ResimulateFrames)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

// The same 7-frame rollback tick on a 2048x2048 level.
void BM_RollbackTick2048(benchmark::State& state) { Resimulate(state, int(state.range(0)), 2048, 2048); }
BENCHMARK(BM_RollbackTick2048)->Arg(7)->Unit(benchmark::kMillisecond);

// One tick without a rollback: one frame, its snapshot, and the checksum on the cadence.
void ConfirmedTicks(benchmark::State& state, int width, int height)
{
    Match m(width, height);
    int f = 400;
    for (auto _ : state)
        m.Tick(f, gametest::ScriptedControls(f, 1)), ++f;
}

void BM_ConfirmedTick(benchmark::State& state) { ConfirmedTicks(state, 504, 350); }
BENCHMARK(BM_ConfirmedTick)->Unit(benchmark::kMicrosecond);

void BM_ConfirmedTick2048(benchmark::State& state) { ConfirmedTicks(state, 2048, 2048); }
BENCHMARK(BM_ConfirmedTick2048)->Unit(benchmark::kMillisecond);

}  // namespace
