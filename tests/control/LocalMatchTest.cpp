// A whole local match through the controller, on the small hand-made TC of the game tests:
// keys in, weapon selection, play, a death, the game-over fade and the statistics.
#include <gtest/gtest.h>

#include "control/ControllerHost.h"
#include "control/LocalController.h"
#include "game/Stats.h"
#include "tests/game/GameTestCommon.h"

namespace {

// Player 1 keys 10..17, player 2 keys 20..27 (up, down, left, right, fire, change, jump, dig).
int Key(int player, int control) { return 10 * (player + 1) + control; }

TEST(LocalMatch, KeysSelectionPlayGameOverAndFade)
{
    ControllerHost host;  // neutral host: no front end
    SetControllerHost(&host);
    auto common = gametest::MakeTestCommon();
    auto settings = std::make_shared<Settings>();
    settings->recordReplays = false;
    settings->lives = 1;
    for (int p = 0; p < 2; ++p) {
        auto& ws = settings->worms[static_cast<std::size_t>(p)];
        ws->controller = 0;
        ws->inputDevice = 0;
        ws->weapons = {1, 2, 3, 4, 5};
        for (int c = 0; c < 8; ++c)
            ws->controlsEx[static_cast<std::size_t>(c)] = static_cast<uint32_t>(Key(p, c));
    }
    common->constants[Constant::WormSpawnRectW] = 504;
    common->constants[Constant::WormSpawnRectH] = 350;
    common->constants[Constant::BonusSpawnRectW] = 504;
    common->constants[Constant::BonusSpawnRectH] = 350;

    LocalController lc(settings, common, std::make_shared<NullSoundPlayer>(), 4919u);
    lc.game.level.GenerateRandom(*common, *settings, lc.game.rand);
    auto tap = [&](int player, int control) {
        lc.OnKey(Key(player, control), true);
        EXPECT_TRUE(lc.Process());
        lc.OnKey(Key(player, control), false);
        EXPECT_TRUE(lc.Process());
    };

    lc.Focus();
    ASSERT_EQ(lc.state, ControllerStateWeaponSelection);
    for (int p = 0; p < 2; ++p) {
        tap(p, Worm::Up);  // wraps to "Done"
        tap(p, Worm::FireKey);
    }
    ASSERT_EQ(lc.state, ControllerStatePlaying);
    EXPECT_EQ(lc.fade, 33);  // set when the selection ends, and full brightness
    for (int p = 0; p < 2; ++p) {
        Worm& w = *lc.game.worms[static_cast<std::size_t>(p)];
        EXPECT_EQ(w.lives, 1);
        ASSERT_NE(w.weapons[0].type, nullptr);
        EXPECT_EQ(w.controlStates, 0u);  // cleared when the selection finished
    }

    Worm& first = *lc.game.worms[0];
    Worm& second = *lc.game.worms[1];
    lc.OnKey(Key(0, 7), true);  // dig
    EXPECT_EQ(first.controlStates & 0xCu, 0xCu);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(lc.Process());
    lc.OnKey(Key(0, 7), false);
    EXPECT_EQ(first.controlStates & 0xCu, 0u);
    lc.OnKey(Key(1, Worm::Left), true);
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(lc.Process());
    lc.OnKey(Key(1, Worm::Left), false);
    ASSERT_TRUE(second.visible) << "the worm has spawned";

    lc.game.DamageWorm(second, 100000, 0);
    int ticks = 0;
    while (lc.state != ControllerStateGameOver && ticks < 100) {
        ASSERT_TRUE(lc.Process());
        ++ticks;
    }
    ASSERT_EQ(lc.state, ControllerStateGameOver);
    EXPECT_LE(second.lives, 0);
    EXPECT_FALSE(lc.IsRunning());
    int fadeTicks = 0;
    while (lc.Process())
        ++fadeTicks;
    EXPECT_EQ(fadeTicks, 179);
    auto* stats = dynamic_cast<NormalStatsRecorder*>(lc.game.statsRecorder.get());
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->finalFrame, stats->frame);
    EXPECT_EQ(stats->worms[1].finalLives, second.lives);
    EXPECT_GE(stats->worms[1].lives.size(), 1u);
    SetControllerHost(nullptr);
}

}  // namespace
