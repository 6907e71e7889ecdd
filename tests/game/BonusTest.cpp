// Bonus boxes: dropping, falling, timing out, and being picked up or set off by a worm.

#include <gtest/gtest.h>

#include "ObjectTestFixture.h"
#include "game/Bonus.h"
#include "game/SObject.h"

using namespace fixture;

namespace {

// Drives bonus boxes through small matches and checks what they leave in the object pools, on the
// worm and in the random generator. The fixture puts rock from row 50 down, so a falling box has a
// floor to land on. Spawn tests go through SpawnBonus and its draws, while the move and pickup
// tests set a box down with Place and then advance the game by frames. Table cases build a new
// match each, so no object or random state carries over from one to the next.
struct Bonuses : Match {
    Bonuses()
    {
        settings->maxBonuses = 4;
        Start();
        Fill(0, 50, 80, 60, Rock);
    }
    // Coordinates are pixels, stored in 16.16 fixed point. The timer of 1000 outlasts the longest
    // run here, 350 frames in the falling test, so a placed box goes early only when a test
    // shortens its timer or a worm touches it.
    BonusObject& Place(int x, int y, int kind, int weapon = 0)
    {
        BonusObject* b = game->bonuses.Allocate();
        b->x = x << 16;
        b->y = y << 16;
        b->kind = kind;
        b->weapon = weapon;
        b->timer = 1000;
        return *b;
    }
};

}  // namespace

TEST(BonusSpawn, NothingAndNoDrawWithoutBonuses)
{
    Bonuses m;
    m.settings->maxBonuses = 0;
    // Comparing a copy of the generator catches even a draw whose result is thrown away.
    Rand before = m.game->rand;
    m.game->SpawnBonus();
    m.Frames(50);
    EXPECT_EQ(m.game->bonuses.count, 0u);
    EXPECT_TRUE(m.game->rand == before) << "no draw for the drop chance either";
}

TEST(BonusSpawn, LevelWithoutRoomCostsFiftyThousandPairs)
{
    Bonuses m;
    m.Fill(0, 0, 80, 60, Dirt);
    Rand expect = m.game->rand;
    // Dirt covers the whole level, so every attempt fails. The replay draws x before y, 50000
    // times; another order or number of draws would leave the generator in a different state.
    for (int i = 0; i < 50000; ++i) {
        expect.Next(80);
        expect.Next(60);
    }
    m.game->SpawnBonus();
    EXPECT_EQ(m.game->bonuses.count, 0u);
    EXPECT_TRUE(m.game->rand == expect);
}

TEST(BonusSpawn, KindFollowsTheHacks)
{
    struct Case {
        bool onlyHealth, onlyWeapon;
        int kind;
    };
    // Kind 1 is health and 0 is a weapon. With both hacks set, health wins.
    for (Case c : {Case{true, false, 1}, Case{false, true, 0}, Case{true, true, 1}}) {
        Bonuses m;
        m.common->hacks[Hack::BonusOnlyHealth] = c.onlyHealth;
        m.common->hacks[Hack::BonusOnlyWeapon] = c.onlyWeapon;
        m.game->SpawnBonus();
        ASSERT_EQ(m.game->bonuses.count, 1u);
        const BonusObject& b = m.game->bonuses.slots[0];
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_GE(b.timer, 1000);
        EXPECT_LT(b.timer, 1100);
        EXPECT_LT(b.y >> 16, 48) << "placed in the open";
        EXPECT_EQ(m.game->sobjects.count, 1u) << "the appearing effect";
        EXPECT_EQ(m.game->sobjects.slots[0].type, 7);
    }
}

TEST(BonusSpawn, WeaponIsNeverBannedAndTheDrawEnds)
{
    // Entry 2 bans a weapon and 0 allows it. With 17 the draw must find the single allowed weapon;
    // with -1 all are banned, and spawning must still finish and place a box, whatever its weapon.
    for (int allowed : {17, -1}) {
        Bonuses m;
        m.common->hacks[Hack::BonusOnlyWeapon] = true;
        for (auto& e : m.settings->weapTable)
            e = 2;
        if (allowed >= 0)
            m.settings->weapTable[static_cast<size_t>(allowed)] = 0;
        for (int i = 0; i < 4; ++i)
            m.game->SpawnBonus();
        EXPECT_EQ(m.game->bonuses.count, 4u);
        if (allowed >= 0) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(m.game->bonuses.slots[i].weapon, allowed);
        }
        m.game->SpawnBonus();
        EXPECT_EQ(m.game->bonuses.count, 4u) << "maxBonuses reached";
    }
}

TEST(BonusSpawn, StaysInsideALevelSmallerThanTheRectangle)
{
    // A plain Match is used because Bonuses would already have started its own level.
    Match m;
    m.settings->maxBonuses = 99;
    m.common->hacks[Hack::BonusSpawnRect] = true;
    m.common->constants[Constant::BonusSpawnRectX] = 10;
    // The rectangle runs from x 10 to 510 in a level 30 wide, so only columns 10 to 29 are valid.
    m.common->constants[Constant::BonusSpawnRectW] = 500;
    m.common->constants[Constant::BonusSpawnRectH] = 500;
    m.Start(30, 20);
    for (int i = 0; i < 50; ++i)
        m.game->SpawnBonus();
    EXPECT_GT(m.game->bonuses.count, 0u);
    for (size_t i = 0; i < kMaxBonuses; ++i) {
        const BonusObject& b = m.game->bonuses.slots[i];
        if (!b.used)
            continue;
        EXPECT_GE(b.x >> 16, 10);
        EXPECT_LT(b.x >> 16, 30);
        EXPECT_LT(b.y >> 16, 20);
    }
}

TEST(BonusMove, FallsAndRestsOnTheGround)
{
    Bonuses m;
    BonusObject& b = m.Place(20, 10, 1);
    // 300 frames let the box land and settle before the checks begin. The speed limit of 2000 is
    // about 0.03 pixels a frame in 16.16.
    m.Frames(300);
    for (int i = 0; i < 50; ++i) {
        m.Frames(1);
        EXPECT_GE(b.y >> 16, 48);
        EXPECT_LE(b.y >> 16, 49) << "bounces in place on the rock below";
        EXPECT_LT(b.vy < 0 ? -b.vy : b.vy, 2000);
    }
}

TEST(BonusMove, TimesOutIntoItsExplosionOnce)
{
    Bonuses m;
    // Type 0 is the box's explosion; without damage it leaves only its own record to count.
    m.common->sobjects[0].damage = 0;
    BonusObject& b = m.Place(20, 49, 0);
    b.timer = 3;
    m.Frames(3);
    EXPECT_EQ(m.game->bonuses.count, 0u);
    EXPECT_EQ(LiveCount(m.game->bonuses), 0);
    EXPECT_EQ(m.game->sobjects.count, 1u);
    // An explosion stores its corner, 8 pixels left of the point where it went off.
    EXPECT_EQ(m.game->sobjects.slots[0].x, 20 - 8);
}

TEST(BonusPickup, HealthOnlyWhenHurt)
{
    Bonuses m;
    Worm& w = m.AddWorm(20, 46);
    m.Place(22, 46, 1);
    m.Frames(1);
    EXPECT_EQ(m.game->bonuses.count, 1u) << "full health: left lying";
    // The same box is still lying there, so only the worm's health differs between the two frames.
    // From 50 it must end between 60 and 80.
    w.health = 50;
    m.Frames(1);
    EXPECT_EQ(m.game->bonuses.count, 0u);
    EXPECT_GE(w.health, 50 + 10);
    EXPECT_LE(w.health, 50 + 30);
}

TEST(BonusPickup, WeaponReplacesTheSlotOrExplodes)
{
    struct Case {
        int risk;
        bool reloadOnly;
        bool explodes;
    };
    // The huge risk value gives a pickup and the small value 2 an explosion. With reloadOnly the
    // worm keeps its weapon and only the loading time is cleared.
    for (Case c : {Case{1 << 30, false, false}, Case{1 << 30, true, false}, Case{2, false, true}}) {
        Bonuses m;
        m.common->constants[Constant::BonusExplodeRisk] = c.risk;
        m.common->hacks[Hack::BonusReloadOnly] = c.reloadOnly;
        m.common->sobjects[0].damage = 0;
        m.common->weapons[9].ammo = 42;
        Worm& w = m.AddWorm(20, 46);
        // A half-loaded slot with one round left makes both the reload and the new ammo count of
        // 42 visible.
        w.weapons[0].loadingLeft = 30;
        w.weapons[0].ammo = 1;
        m.Place(22, 46, 0, 9);
        m.Frames(1);
        EXPECT_EQ(m.game->bonuses.count, 0u);
        if (c.explodes) {
            EXPECT_EQ(m.game->sobjects.count, 1u);
            EXPECT_EQ(w.weapons[0].type, &m.common->weapons[0]);
            continue;
        }
        EXPECT_EQ(m.game->sobjects.count, 0u);
        EXPECT_EQ(w.weapons[0].loadingLeft, 0) << "loaded at once";
        if (c.reloadOnly) {
            EXPECT_EQ(w.weapons[0].type, &m.common->weapons[0]);
        } else {
            EXPECT_EQ(w.weapons[0].type, &m.common->weapons[9]);
            EXPECT_EQ(w.weapons[0].ammo, 42);
        }
    }
}
