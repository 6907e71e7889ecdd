// Re-simulation cost: a misprediction sends the live Game back to the last confirmed frame
// and simulates N frames again, saving a snapshot and a checksum for each.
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

	Match()
	{
		SetControllerHost(&host);
		auto common = gametest::MakeTestCommon();
		common->constants[Constant::WormSpawnRectW] = 504;
		common->constants[Constant::WormSpawnRectH] = 350;
		common->constants[Constant::BonusSpawnRectW] = 504;
		common->constants[Constant::BonusSpawnRectH] = 350;
		auto settings = std::make_shared<Settings>();
		settings->recordReplays = false;
		settings->bloodParticleMax = 300;
		settings->lives = 99;
		for (auto& ws : settings->worms)
			ws->weapons = {1, 2, 3, 4, 5};
		c = std::make_unique<RollbackController>(common, settings, 0, std::make_shared<NullSoundPlayer>());
		c->game.rand.Seed(4919);
		c->inputDelay = 0;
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
void BM_ResimulateFrames(benchmark::State& state)
{
	const int n = int(state.range(0));
	Match m;
	RollbackController& c = *m.c;
	for (auto _ : state) {
		state.PauseTiming();
		int first = c.currentFrame;
		for (int i = 0; i < n; ++i) {
			c.localControls = gametest::ScriptedControls(first + i, 0);
			c.StepGame(); // predicted: no remote input yet
		}
		// The real inputs: as predicted up to `first`, which differs.
		uint8_t predicted = c.lastConfirmedRemote;
		for (int f = c.lastConfirmedFrame + 1; f < first + n; ++f)
			c.SetRemoteInput(f, f == first ? uint8_t(predicted ^ 0x10) : predicted);
		state.ResumeTiming();
		c.StepGame(); // rolls back and simulates n frames again (and one new frame)
	}
	state.counters["rollbacks"] = double(c.rollbacks);
}
BENCHMARK(BM_ResimulateFrames)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

// One tick without a rollback, for comparison: one frame, its snapshot and its checksum.
void BM_ConfirmedTick(benchmark::State& state)
{
	Match m;
	int f = 400;
	for (auto _ : state)
		m.Tick(f, gametest::ScriptedControls(f, 1)), ++f;
}
BENCHMARK(BM_ConfirmedTick)->Unit(benchmark::kMicrosecond);

} // namespace
