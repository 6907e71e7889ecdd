// Damage and healing rules, spawn-area test and the game-over rule of each mode.

#include <gtest/gtest.h>

#include "ObjectTestFixture.h"

using namespace fixture;

namespace {

// A match in the given mode with worms at x 10, 30, 50 and so on, which start with 100 health. The
// mode is set before Start so that the game begins with it.
struct Rules : Match {
    explicit Rules(int mode, int worms = 2)
    {
        settings->gameMode = mode;
        Start();
        for (int i = 0; i < worms; ++i)
            AddWorm(10 + 20 * i, 30);
    }
};

}  // namespace

TEST(DamageRules, ScalesOfJusticeMovesHealth)
{
    struct Case {
        int worms, attacker, amount;
        std::vector<int> health;  // after damaging worm 0; the others start at 90
    };
    // Example for 11 damage without an attacker: worm 1 gets 11 / 2 = 5 and the last worm the
    // other 6, so the shares add up to the damage. Hitting oneself is shared out in the same way.
    const Case cases[] = {
        {2, 1, 10, {90, 100}},      // the attacker gets it all
        {2, 0, 10, {90, 100}},      // self-damage goes to the other
        {3, -1, 10, {90, 95, 95}},  // without an attacker: 5 and 5
        {3, -1, 11, {89, 95, 96}},  // the last gets the remainder
        {3, 0, 11, {89, 95, 96}},
    };
    for (const Case& c : cases) {
        Rules m(GMScalesOfJustice, c.worms);
        // Starting the others at 90 leaves room for the largest gain here: 90 + 10 = 100 reaches
        // the maximum without passing it, so no life is added.
        for (int i = 1; i < c.worms; ++i)
            m.W(i).health = 90;
        m.game->DamageWorm(m.W(0), c.amount, c.attacker);
        std::vector<int> got;
        for (int i = 0; i < c.worms; ++i)
            got.push_back(m.W(i).health);
        EXPECT_EQ(got, c.health) << c.worms << " worms, attacker " << c.attacker << ", " << c.amount;
    }
}

TEST(DamageRules, AttackerAboveMaximumGainsALife)
{
    Rules m(GMScalesOfJustice);
    m.W(1).health = 95;
    const int lives = m.W(1).lives;
    m.game->DamageWorm(m.W(0), 10, 1);
    // 95 + 10 = 105 passes the maximum of 100; the maximum is traded for a life and 5 health
    // remains.
    EXPECT_EQ(m.W(1).health, 5);
    EXPECT_EQ(m.W(1).lives, lives + 1);
}

TEST(DamageRules, KillRecordsTheAttackerAndOtherModesMoveNothing)
{
    for (int mode : {GMKillEmAll, GMGameOfTag, GMHoldazone}) {
        Rules m(mode);
        m.W(1).health = 50;
        m.game->DamageWorm(m.W(0), 150, 1);
        // 100 - 150 stays at -50: health is not cut off at zero.
        EXPECT_EQ(m.W(0).health, -50);
        EXPECT_EQ(m.W(0).lastKilledByIdx, 1);
        EXPECT_EQ(m.W(1).health, 50);
        m.game->DamageWorm(m.W(1), 0, 0);
        m.game->DamageWorm(m.W(1), -5, 0);
        EXPECT_EQ(m.W(1).health, 50) << "no damage for amounts of 0 or less";
    }
}

TEST(DamageRules, GiveHealthCapsOrBanksLives)
{
    struct Case {
        int mode, start, gain, health, extraLives;
    };
    // In Scales of Justice 80 + 50 = 130 becomes one life and 30 health. 80 + 520 = 600 gives five
    // lives, not six, because exactly 100 health is kept as health. The other modes cut the sum at
    // 100 and add no lives.
    const Case cases[] = {
        {GMScalesOfJustice, 80, 50, 30, 1},
        {GMScalesOfJustice, 80, 520, 100, 5},
        {GMKillEmAll, 80, 50, 100, 0},
        {GMGameOfTag, 80, 10, 90, 0},
    };
    for (const Case& c : cases) {
        Rules m(c.mode);
        Worm& w = m.W(0);
        w.health = c.start;
        const int lives = w.lives;
        m.game->GiveHealth(w, c.gain);
        EXPECT_EQ(w.health, c.health) << c.mode << " +" << c.gain;
        EXPECT_EQ(w.lives - lives, c.extraLives) << c.mode << " +" << c.gain;
    }
}

TEST(DamageRules, MaximumHealthOfOneAndHugeAmountsEndQuickly)
{
    Match m;
    m.settings->gameMode = GMScalesOfJustice;
    m.Start();
    // The last argument makes the maximum health 1, so each point gained above it is worth a life.
    Worm& a = m.AddWorm(10, 30, 1);
    Worm& b = m.AddWorm(40, 30, 1);
    // Lives start at zero so that the result fits an int. 1 + 2000000000 health leaves 1 health
    // and 2000000000 lives, a number that would take far too long to reach by adding one life at a
    // time.
    b.lives = 0;
    m.game->DamageWorm(a, 2000000000, 1);
    EXPECT_EQ(b.health, 1);
    EXPECT_EQ(b.lives, 2000000000);
}

TEST(DamageRules, ScalesOfJusticeWithOneWorm)
{
    Rules m(GMScalesOfJustice, 1);
    // There is no other worm to pay or receive, so sharing must cope with zero receivers: 100 - 30
    // + 10 = 80.
    m.game->DamageWorm(m.W(0), 30, -1);
    m.game->HealWorm(m.W(0), 10);
    EXPECT_EQ(m.W(0).health, 80);
}

TEST(DamageRules, HealthBonusIsTakenFromTheOthersInScalesOfJustice)
{
    Rules m(GMScalesOfJustice, 3);
    m.W(0).health = 50;
    m.W(2).health = 5;
    // The two others pay 21 / 2 = 10 and the remaining 11. Worm 2 falls from 5 to -6, and this
    // counts as a kill by the healed worm.
    m.game->HealWorm(m.W(0), 21);
    EXPECT_EQ(m.W(0).health, 71);
    EXPECT_EQ(m.W(1).health, 90);
    EXPECT_EQ(m.W(2).health, -6);
    EXPECT_EQ(m.W(2).lastKilledByIdx, 0);

    // Outside Scales of Justice healing costs the other worm nothing.
    Rules k(GMKillEmAll, 2);
    k.W(0).health = 50;
    k.game->HealWorm(k.W(0), 21);
    EXPECT_EQ(k.W(1).health, 100);
}

TEST(SpawnArea, Rules)
{
    Rules m(GMKillEmAll);
    m.Fill(60, 20, 70, 40, Rock);
    struct Case {
        int enemyX, enemyY, lastX, lastY, x, y;
        bool ok;
    };
    // The rock cases sit on both sides of the limits. From x 58 the rock at column 60 is two
    // columns away and blocks, from 57 it does not; from y 17 row 20 is three below and blocks,
    // from 16 it does not.
    const Case cases[] = {
        {0, 0, 40, 30, 20, 30, true}, {0, 0, 5, 30, 40, 35, false},  // |lastX| itself is near 0, lastY near y
        {0, 0, 5, 0, 40, 35, true},   {42, 30, 70, 0, 40, 35, false},  // next to the enemy
        {0, 0, 40, 0, 57, 30, true},  // rock starts 3 columns to the right: not reached
        {0, 0, 40, 0, 58, 30, false}, {0, 0, 40, 0, 75, 16, true},  // rock row 20 is 4 below: not reached
        {0, 0, 40, 0, 65, 17, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.game->CheckSpawnArea(c.enemyX, c.enemyY, c.lastX, c.lastY, c.x, c.y), c.ok)
            << c.x << "," << c.y;
}

TEST(GameOver, PerMode)
{
    struct Case {
        int mode, lives, timer;
        bool over;
    };
    // Lives decide Kill'em All and Scales of Justice, where 0 or less ends the match; the timer
    // decides the other two, where 600 ends it and 599 does not. Mode 7 matches no rule and goes
    // on even with no lives and a high timer.
    const Case cases[] = {
        {GMKillEmAll, 0, 0, true},    {GMKillEmAll, 1, 9999, false}, {GMScalesOfJustice, -1, 0, true},
        {GMGameOfTag, 0, 599, false}, {GMGameOfTag, 5, 600, true},   {GMHoldazone, 5, 600, true},
        {GMHoldazone, 0, 10, false},  {7, 0, 9999, false},
    };
    for (const Case& c : cases) {
        Rules m(c.mode);
        // Only worm 1 is changed, so one losing worm is enough to end the match.
        m.W(1).lives = c.lives;
        m.W(1).timer = c.timer;
        EXPECT_EQ(m.game->IsGameOver(), c.over) << c.mode << " " << c.lives << " " << c.timer;
    }
}

TEST(GameOver, ResetWormsKeepsTheModeTimer)
{
    Rules m(GMGameOfTag);
    Worm& w = m.W(0);
    w.timer = 33;
    w.kills = 4;
    w.health = 3;
    w.currentWeapon = 2;
    // The reset clears kills, health, lives and weapon slot and leaves the worm hidden with its
    // killedTimer at 150, but the timer that decides this mode must survive.
    m.game->ResetWorms();
    EXPECT_EQ(w.timer, 33);
    EXPECT_EQ(w.kills, 0);
    EXPECT_EQ(w.health, 100);
    EXPECT_EQ(w.lives, m.settings->lives);
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.killedTimer, 150);
    EXPECT_EQ(w.currentWeapon, 0);
}
