// One frame of the program's loop during a bot match on the bundled TC and a generated level
// of the default size (504x350), without a spectator window: the game play screen's update
// and draw, timed on the main thread. No window exists, so presenting costs nothing; the
// loop's clock never waits. Argument: the bots' controller (1 the simple bot, 2 the planner).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/FrontEnd.h"
#include "config/Settings.h"
#include "control/Controller.h"
#include "control/LocalController.h"
#include "tests/game/FullPools.h"

namespace {

void BM_BotMatchFrame(benchmark::State& state)
{
    AppFrontEnd fe;
    fe.common = gametest::LoadBundledTc();
    if (!fe.common) {
        state.SkipWithError("no bundled TC");
        return;
    }
    fe.settings = std::make_shared<Settings>();
    Settings& s = *fe.settings;
    s.spectatorWindow = false;
    s.recordReplays = false;
    s.selectBotWeapons = 0;  // random weapons, bots ready at once
    s.lives = 999;           // no game over while timed
    for (int i = 0; i < 2; ++i)
        s.worms[size_t(i)]->controller = int(state.range(0));
    fe.screen320->Resize(320, 200);
    fe.screen640->Resize(640, 400);
    std::uint64_t now = 0;
    fe.clock.ticks = [&now] { return now; };
    fe.clock.delay = [&now](std::uint32_t ms) { now += ms; };

    fe.controller = fe.hooks.makeLocalController(fe);
    std::unique_ptr<Level> level = fe.hooks.makeLevel(fe);
    fe.controller->SwapLevel(*level);
    fe.PushState(fe.hooks.makeGamePlay(fe));
    auto* local = dynamic_cast<LocalController*>(fe.controller.get());
    // The weapon selection, then a while into the match.
    for (int i = 0; i < 400 && local->state != ControllerStatePlaying; ++i)
        fe.RunFrame();
    for (int i = 0; i < 300; ++i)
        fe.RunFrame();

    for (auto _ : state) {
        if (!fe.RunFrame() || local->state != ControllerStatePlaying) {
            state.SkipWithError("the match ended");
            break;
        }
    }
    state.counters["frame"] = double(local->game.frameCount);
}
BENCHMARK(BM_BotMatchFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4000)->Repetitions(3);

}  // namespace
