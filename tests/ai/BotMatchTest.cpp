// Bots through the controllers: the host creates them from the worm settings, and whole local
// matches between bots on the bundled TC are reproducible.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "ai/AiHost.h"
#include "ai/DumbTovakAI.h"
#include "ai/FollowAI.h"
#include "config/Settings.h"
#include "control/LocalController.h"
#include "fs/FileSystem.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "tc/Common.h"
#include "tests/game/GameTestCommon.h"
#include "BotMatch.h"

namespace {

// Checks which bot CreateWormAi returns for a controller value, then plays local matches through
// BotMatch to compare their checksums and to see the bots freed. The matches get their bots
// through the host that HostGuard installs, so the guard has to exist before the first BotMatch
// and, being declared first, is destroyed after the last.
TEST(AiHost, CreatesTheBotOfEachControllerValue)
{
    Settings s;
    s.aiParallels = 5;
    auto ws = std::make_shared<WormSettings>();
    Worm first(ws, 0), second(ws, 1);
    EXPECT_EQ(CreateWormAi(0, first, s), nullptr);
    EXPECT_EQ(CreateWormAi(3, first, s), nullptr);
    EXPECT_EQ(CreateWormAi(-1, first, s), nullptr);
    auto simple = CreateWormAi(1, first, s);
    EXPECT_NE(dynamic_cast<DumbTovakAI*>(simple.get()), nullptr);
    auto planner = std::dynamic_pointer_cast<FollowAI>(CreateWormAi(2, first, s));
    ASSERT_NE(planner, nullptr);
    EXPECT_EQ(planner->plans.size(), 5u);
    EXPECT_TRUE(planner->firstWorm);
    EXPECT_EQ(planner->weights, kFollowDefaultWeights);
    auto other = std::dynamic_pointer_cast<FollowAI>(CreateWormAi(2, second, s));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->firstWorm);
    s.aiParallels = 1000;  // out of range: bounded
    auto bounded = std::dynamic_pointer_cast<FollowAI>(CreateWormAi(2, second, s));
    EXPECT_LE(bounded->plans.size(), 16u);
}

TEST(BotMatch, SameSeedSameMatch)
{
    HostGuard guard;
    auto common = BundledOrTestCommon();
    struct Case {
        int first, second;
    };
    for (Case c : {Case{2, 2}, Case{1, 2}, Case{1, 1}}) {
        BotMatch a(common, c.first, c.second, 77), b(common, c.first, c.second, 77);
        ASSERT_NE(a.lc->game.worms[0]->ai, nullptr);
        ASSERT_NE(a.lc->game.worms[1]->ai, nullptr);
        // Match a plays all its frames before b starts, so play that altered the Common they share
        // could also show up as a difference.
        std::vector<uint32_t> one = a.Run(300), two = b.Run(300);
        // Run stops early when the match leaves the playing state. The full count also guarantees
        // that front and back below have an element to return.
        ASSERT_EQ(one.size(), 300u);
        EXPECT_EQ(one, two) << c.first << " vs " << c.second;
        // The bots did something: the worms are not where they started.
        EXPECT_NE(one.front(), one.back());
    }
}

TEST(BotMatch, BotsAreReleasedWithTheMatch)
{
    HostGuard guard;
    auto common = gametest::MakeTestCommon();
    // A weak pointer watches the bot without owning it, so once the inner block has destroyed the
    // match, expired tells whether something else still holds it.
    std::weak_ptr<WormAI> planner;
    {
        BotMatch m(common, 2, 1, 5);
        planner = m.lc->game.worms[0]->ai;
        m.Run(20);
        EXPECT_FALSE(planner.expired());
    }
    EXPECT_TRUE(planner.expired()) << "no look-ahead copy keeps the bot alive";
}

}  // namespace
