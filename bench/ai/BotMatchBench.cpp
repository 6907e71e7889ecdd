// Whole headless bot matches on the bundled TC and a generated default-size level, through the
// local controller as a player meets them: the planner against the simple bot (sides swapped
// every other seed), planner against planner, and planner against planner in Holdazone, Game of
// Tag and Scales of Justice. Each match is determined by its seed. Reports kills per
// game-minute; for the first controller (the planner) the share of its deaths that were
// self-inflicted (from the lives lost), its win share, the share of its shots fired facing the
// opponent and the mean aim error of its weapons that fly straight (degrees between the shot
// and the opponent); the mean match length, and in Holdazone the share of the match each worm
// held the zone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "ai/AiHost.h"
#include "ai/AiMath.h"
#include "config/Settings.h"
#include "control/Controller.h"
#include "control/LocalController.h"
#include "fs/FileSystem.h"
#include "game/Rules.h"
#include "game/Math.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"
#include "tests/game/FullPools.h"
#include "tests/game/GameTestCommon.h"

namespace {

constexpr int kFramesPerMinute = 70 * 60;

std::shared_ptr<Common> LoadCommon()
{
    auto common = gametest::LoadBundledTc();
    return common ? common : gametest::MakeTestCommon();
}

// Per worm index where there are two.
struct MatchResult {
    int frames = 0;
    int kills[2] = {0, 0};  // deaths dealt to the other worm
    int deaths[2] = {0, 0};
    int winner = -1;       // worm index; -1 for a draw or a match cut short
    int held[2] = {0, 0};  // frames each worm held the zone
    int shots[2] = {0, 0};
    int shotsFacing[2] = {0, 0};
    int straightShots[2] = {0, 0};
    double straightAimError[2] = {0, 0};  // summed, in degrees
};

// The match's statistics, and for every shot where the shooter faced and aimed.
class ShotRecorder final : public NormalStatsRecorder {
public:
    ShotRecorder(const Game& game, MatchResult& result)
        : NormalStatsRecorder(game.level.width, game.level.height),
          game(game),
          result(result)
    {}

    void AddShot(const Worm* worm, const WeaponType* weapon) override
    {
        NormalStatsRecorder::AddShot(worm, weapon);
        const Worm* opponent = worm ? ai::OpponentOf(game, *worm) : nullptr;
        if (!opponent || !weapon || worm->index < 0 || worm->index > 1)
            return;
        const int i = worm->index;
        const int64_t dx = int64_t(opponent->pos.x) - worm->pos.x,
                      dy = int64_t(opponent->pos.y) - worm->pos.y;
        ++result.shots[i];
        if ((dx > 0) == (worm->direction != 0))
            ++result.shotsFacing[i];
        if (weapon->gravity == 0) {
            const int32_t* aim = sineTable[(worm->aimingAngle >> 16) & 127];
            const int32_t error = ai::WrapAngle(int64_t(ai::Atan2(aim[1], aim[0])) - ai::Atan2(dy, dx));
            ++result.straightShots[i];
            result.straightAimError[i] += std::abs(double(error)) / ai::kFullTurn * 360.0;
        }
    }

private:
    const Game& game;
    MatchResult& result;
};

// One match of `controllers[0]` (worm 0) against `controllers[1]` (worm 1).
MatchResult PlayMatch(const std::shared_ptr<Common>& common, int mode, const int controllers[2],
                      uint32_t seed, int lives, int frameCap)
{
    auto settings = std::make_shared<Settings>();
    settings->recordReplays = false;
    settings->selectBotWeapons = 0;  // random weapons, bots ready at once
    settings->gameMode = mode;
    settings->lives = lives;
    for (int i = 0; i < 2; ++i)
        settings->worms[size_t(i)]->controller = controllers[i];
    LocalController lc(settings, common, std::make_shared<NullSoundPlayer>(), seed);
    lc.game.level.GenerateRandom(*common, *settings, lc.game.rand);
    MatchResult r;
    lc.game.statsRecorder = std::make_shared<ShotRecorder>(lc.game, r);
    lc.Focus();
    for (int i = 0; i < 100 && lc.state != ControllerStatePlaying; ++i)
        lc.Process();

    const int start = lc.game.frameCount;
    int32_t livesBefore[2] = {lc.game.worms[0]->lives, lc.game.worms[1]->lives};
    while (lc.state == ControllerStatePlaying && r.frames < frameCap) {
        const int before = lc.game.frameCount;
        lc.Process();
        r.frames = lc.game.frameCount - start;
        const int holder = lc.game.zoneHolder;
        if (mode == GMHoldazone && holder >= 0 && holder < 2)
            r.held[holder] += lc.game.frameCount - before;
        // A death takes one life or more (Scales of Justice) in one frame; banked health gives
        // lives back, which is no death.
        for (int i = 0; i < 2; ++i) {
            const int32_t now = lc.game.worms[size_t(i)]->lives;
            r.deaths[i] += now < livesBefore[i] ? 1 : 0;
            livesBefore[i] = now;
        }
    }
    const Worm& a = *lc.game.worms[0];
    const Worm& b = *lc.game.worms[1];
    r.kills[0] = a.kills;
    r.kills[1] = b.kills;
    if (mode == GMHoldazone || mode == GMGameOfTag) {
        // Holding the zone counts up towards a win, being "it" towards a loss.
        if (a.timer != b.timer)
            r.winner = (a.timer > b.timer) == (mode == GMHoldazone) ? 0 : 1;
    } else if (lc.game.IsGameOver() && a.lives != b.lives) {
        r.winner = a.lives > b.lives ? 0 : 1;
    }
    return r;
}

// Arguments: game mode, the first and the second controller, seeds, lives, frame cap in
// game-minutes. With different controllers the sides swap every other seed; the win share,
// the self-inflicted deaths and the shots are the first controller's.
void BM_BotMatch(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const int first = int(state.range(1)), second = int(state.range(2));
    const int seeds = int(state.range(3)), lives = int(state.range(4));
    const int cap = int(state.range(5)) * kFramesPerMinute;
    AiControllerHost host;
    SetControllerHost(&host);
    auto common = LoadCommon();
    double frames = 0, kills = 0, deaths = 0, selfDeaths = 0, wins = 0, held0 = 0, held1 = 0;
    double shots = 0, facing = 0, straight = 0, aimError = 0;
    for (auto _ : state) {
        frames = kills = deaths = selfDeaths = wins = held0 = held1 = 0;
        shots = facing = straight = aimError = 0;
        for (int s = 0; s < seeds; ++s) {
            const bool swap = first != second && s % 2 == 1;
            const int controllers[2] = {swap ? second : first, swap ? first : second};
            const MatchResult r = PlayMatch(common, mode, controllers, uint32_t(1000 + s), lives, cap);
            frames += r.frames;
            kills += r.kills[0] + r.kills[1];
            if (r.winner >= 0 && r.winner == (swap ? 1 : 0))
                ++wins;
            held0 += r.held[swap ? 1 : 0];
            held1 += r.held[swap ? 0 : 1];
            for (int w = 0; w < 2; ++w) {
                if (controllers[w] != first)
                    continue;
                deaths += r.deaths[w];
                selfDeaths += r.deaths[w] - r.kills[1 - w];
                shots += r.shots[w];
                facing += r.shotsFacing[w];
                straight += r.straightShots[w];
                aimError += r.straightAimError[w];
            }
        }
    }
    SetControllerHost(nullptr);
    const double minutes = frames / kFramesPerMinute;
    state.counters["kills_per_min"] = minutes > 0 ? kills / minutes : 0;
    state.counters["self_death_share"] = deaths > 0 ? selfDeaths / deaths : 0;
    state.counters["win_share"] = wins / seeds;
    state.counters["match_min"] = minutes / seeds;
    state.counters["facing_share"] = shots > 0 ? facing / shots : 0;
    state.counters["aim_error_deg"] = straight > 0 ? aimError / straight : 0;
    if (mode == GMHoldazone) {
        state.counters["held_share_0"] = frames > 0 ? held0 / frames : 0;
        state.counters["held_share_1"] = frames > 0 ? held1 / frames : 0;
    }
}
BENCHMARK(BM_BotMatch)
    ->ArgNames({"mode", "first", "second", "seeds", "lives", "capmin"})
    ->Args({GMKillEmAll, 2, 1, 10, 3, 15})
    ->Args({GMKillEmAll, 2, 2, 10, 3, 15})
    ->Args({GMHoldazone, 2, 2, 4, 3, 3})
    ->Args({GMGameOfTag, 2, 2, 4, 3, 3})
    ->Args({GMScalesOfJustice, 2, 2, 4, 3, 15})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
