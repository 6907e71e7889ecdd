// The simple bot: firing range, random key toggles, aiming at and walking to the nearest worm.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ai/AiAction.h"
#include "ai/AiMath.h"
#include "ai/DumbTovakAI.h"
#include "tests/ai/AiTestCommon.h"

namespace {

// Tests the simple bot from its parts up: the range formula, the random key toggles, then its
// behaviour in small arenas. Where a test plays frames, ai.Process first sets the bot's control
// bits from the current state and ProcessFrame then moves the match on, so the bits are read
// between the two calls.
TEST(DumbTovakRange, ByFuseAndSpeed)
{
    struct Case {
        int timeToExplo, timeToExploV, speed, gravity, range;
    };
    // With a fuse of 1 to 499 the range is (timeToExplo - timeToExploV / 2) * speed / 130, so 499
    // at speed 260 gives 998, while 500 falls back to 300 - 500 / 10 = 250. The minimum of 90
    // holds for both rules: 100 * 10 / 130 is only 7.
    const Case cases[] = {
        {0, 0, 300, 0, 300},                               // no fuse: speed - gravity / 10
        {0, 0, 300, 1000, 200},  {1, 0, 13000, 0, 100},    // shortest fuse
        {260, 100, 100, 0, 161},                           // (260 - 50) * 100 / 130
        {499, 0, 260, 0, 998},   {500, 0, 300, 500, 250},  // 500 and above: no fuse rule
        {1000, 0, 300, 0, 300},  {0, 0, 50, 0, 90},        // at least 90
        {100, 0, 10, 0, 90},
    };
    for (const Case& c : cases) {
        WeaponType w;
        w.timeToExplo = c.timeToExplo;
        w.timeToExploV = c.timeToExploV;
        w.speed = c.speed;
        w.gravity = c.gravity;
        EXPECT_EQ(DumbTovakRange(w), c.range) << c.timeToExplo << " " << c.speed;
    }
}

TEST(DumbTovakToggle, ParameterZeroOrOneTogglesEveryFrame)
{
    for (int v : {0, 1}) {
        AiParams p;
        for (int b = 0; b < 7; ++b)
            p.on[b] = p.off[b] = v;
        DumbTovakAI bot;
        uint32_t c = 0;
        // The key is clear and set in turn, so these frames exercise both on and off.
        for (int i = 0; i < 50; ++i) {
            uint32_t before = c;
            bot.RandomToggle(c, Worm::Jump, p);
            EXPECT_NE(c & kAiJump, before & kAiJump) << v << " frame " << i;
        }
    }
}

TEST(DumbTovakToggle, UsesOnWhileClearAndOffWhileSet)
{
    AiParams p;
    p.on[Worm::FireKey] = 1;            // clear: always pressed
    p.off[Worm::FireKey] = 2000000000;  // set: practically never released
    DumbTovakAI bot;
    uint32_t c = 0;
    bot.RandomToggle(c, Worm::FireKey, p);
    EXPECT_EQ(c, kAiFire);
    for (int i = 0; i < 200; ++i)
        bot.RandomToggle(c, Worm::FireKey, p);
    EXPECT_EQ(c, kAiFire);
}

TEST(DumbTovakBot, OwnGeneratorLeavesTheMatchSequenceAlone)
{
    aitest::Arena a;
    Worm& bot = a.AddWorm(50, 76);
    a.AddWorm(150, 76);
    // This is a copy, and no frame is played below, so a difference afterwards could come only
    // from the bot's own processing.
    Rand before = a.game->rand;
    DumbTovakAI ai;
    for (int i = 0; i < 30; ++i)
        ai.Process(*a.game, bot);
    EXPECT_TRUE(a.game->rand == before);
}

TEST(DumbTovakBot, AimsAtANearEnemyAndFires)
{
    // The enemy stands on a ledge up and to the left, within range; the bot starts facing
    // right and aiming level.
    aitest::Arena a;
    a.Fill(0, 50, 60, 100, fixture::Rock);
    Worm& bot = a.AddWorm(120, 76);
    // The top of the ledge is row 50, which puts the enemy about 30 pixels above the bot and 68 to
    // its left.
    Worm& enemy = a.AddWorm(60 - 8, 46);
    enemy.pos.x = 52 << 16;
    DumbTovakAI ai;
    for (int i = 0; i < 150; ++i) {
        ai.Process(*a.game, bot);
        a.game->ProcessFrame();
    }
    EXPECT_EQ(bot.direction, 0) << "turned to the enemy";
    EXPECT_GT(a.stats->shots[0], 0) << "fired";
    const int64_t dx = int64_t(enemy.pos.x) - bot.pos.x, dy = int64_t(enemy.pos.y) - bot.pos.y;
    const int32_t want = ai::ElevationTo(dx, dy);
    const int32_t aim = ai::AimElevation(bot.aimingAngle);
    // A full turn is 128 directions of 1 << 16 each, so 4 << 16 allows an error of about 11
    // degrees.
    EXPECT_LE(std::abs(ai::WrapAngle(int64_t(aim) - want)), 4 << 16) << "aim " << (bot.aimingAngle >> 16);
}

TEST(DumbTovakBot, WalksTowardsAFarEnemyWithoutFiring)
{
    aitest::Arena a(600, 100, 80);  // the weapons' range is 400
    Worm& bot = a.AddWorm(40, 76);
    a.AddWorm(560, 76);
    // The bot starts facing away from the enemy, so it has to turn as well as walk.
    bot.direction = 0;
    bot.aimingAngle = 32 << 16;
    DumbTovakAI ai;
    const int startX = bot.pos.x >> 16;
    int fireFrames = 0;
    for (int i = 0; i < 100; ++i) {
        ai.Process(*a.game, bot);
        fireFrames += (bot.controlStates & kAiFire) ? 1 : 0;
        a.game->ProcessFrame();
    }
    EXPECT_GT((bot.pos.x >> 16) - startX, 40);
    EXPECT_EQ(bot.direction, 1);
    EXPECT_EQ(fireFrames, 0) << "out of range: fire released";
}

TEST(DumbTovakBot, DigsThroughAWallItCannotJump)
{
    aitest::Arena a(600, 100, 80);
    a.Fill(0, 0, 600, 66, fixture::Dirt);    // a low ceiling
    // The corridor between ceiling and floor is rows 66 to 79, and the wall fills its whole
    // height, so there is no way over it.
    a.Fill(80, 66, 120, 80, fixture::Dirt);  // a wall of dirt up to the ceiling
    Worm& bot = a.AddWorm(60, 76);
    a.AddWorm(560, 76);
    DumbTovakAI ai;
    bool dug = false;
    for (int i = 0; i < 200 && !dug; ++i) {
        ai.Process(*a.game, bot);
        // Both bits must be set in the same frame, since either one alone is just walking.
        if ((bot.controlStates & (kAiLeft | kAiRight)) == (kAiLeft | kAiRight))
            dug = true;
        a.game->ProcessFrame();
    }
    EXPECT_TRUE(dug) << "left and right together against the wall";
}

}  // namespace
