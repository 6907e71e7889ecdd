// Worm movement against the level, digging, jumping, firing, reloading, death and respawn.

#include <gtest/gtest.h>

#include "ObjectTestFixture.h"
#include "game/Bonus.h"
#include "game/WObject.h"

using namespace fixture;

namespace {

constexpr uint32_t Bit(Worm::Control c) { return 1u << c; }

// A floor of rock from row 40 down.
struct Floor : Match {
    // The last two arguments of Fill are an end corner that is not itself filled: columns 0 to 79
    // and rows 40 to 59 turn to rock. A worm at rest has y = 36, as the pixel four below it is
    // then row 40.
    Floor()
    {
        Start();
        Fill(0, 40, 80, 60, Rock);
    }
};

}  // namespace

TEST(WormMove, FallsAndRestsOnTheFloor)
{
    Floor m;
    Worm& w = m.AddWorm(40, 10);
    m.Frames(200);
    const int y = Px(w.pos.y);
    EXPECT_GE(y, 33);
    EXPECT_LE(y, 36);
    EXPECT_EQ(w.vel.y, 0);
    m.Frames(20);
    EXPECT_EQ(Px(w.pos.y), y) << "a resting worm stays put";
    EXPECT_EQ(Px(w.pos.x), 40);
}

TEST(WormMove, WalksUntilAWall)
{
    Floor m;
    // The wall runs from the top of the level down to the floor, which leaves no edge to climb
    // over.
    m.Fill(50, 0, 80, 40, Rock);
    Worm& w = m.AddWorm(30, 35);
    w.controlStates = Bit(Worm::Right);
    m.Frames(120);
    const int x = Px(w.pos.x);
    EXPECT_LT(x, 50);
    EXPECT_GE(x, 44);
    m.Frames(10);
    EXPECT_EQ(Px(w.pos.x), x);
    EXPECT_EQ(w.direction, 1);

    w.controlStates = Bit(Worm::Left);
    m.Frames(20);
    EXPECT_LT(Px(w.pos.x), x);
    EXPECT_EQ(w.direction, 0);
    EXPECT_TRUE(w.animate);
}

TEST(WormMove, TurningMirrorsTheAim)
{
    Floor m;
    Worm& w = m.AddWorm(30, 35);
    w.aimingAngle = 100 << 16;  // facing right, a little below horizontal
    w.controlStates = Bit(Worm::Left);
    m.Frames(1);
    EXPECT_EQ(w.direction, 0);
    // Turning reflects the angle about 64, which is straight up: 128 - 100 = 28. Whole units sit
    // above 16 fraction bits.
    EXPECT_EQ(w.aimingAngle, 28 << 16);
}

TEST(WormMove, DigRemovesDirtOnlyInFrontOnce)
{
    struct Case {
        uint8_t before, after;
    };
    for (Case c : {Case{Dirt, Dug}, Case{Dirt2, Dug2}, Case{Rock, Rock}}) {
        Floor m;
        m.Fill(36, 10, 80, 40, c.before);
        Worm& w = m.AddWorm(30, 35);
        m.Frames(1);  // a frame without dig arms it
        w.controlStates = Bit(Worm::Left) | Bit(Worm::Right);
        m.Frames(1);
        EXPECT_EQ(m.Pixel(38, 32), c.after);
        EXPECT_EQ(m.Pixel(50, 32), c.before) << "beyond the dig box";
        // Holding dig does not dig again: the level stays as it is.
        auto before = m.game->level.data;
        // The keys stay down. Comparing the whole level catches a second dig anywhere, not just at
        // the two sampled pixels.
        m.Frames(3);
        EXPECT_EQ(m.game->level.data, before);
    }
}

// In the table a jump needs ground or the AirJump hack, and a held key repeats it only when
// MultiJump is on as well.
TEST(WormMove, JumpRules)
{
    struct Case {
        bool air, multi, onGround;
        bool first, second;  // an impulse on the first and on the second frame of a held jump
    };
    const Case cases[] = {
        {false, false, true, true, false},
        {false, false, false, false, false},
        {true, false, false, true, false},
        {true, true, false, true, true},
    };
    for (const Case& c : cases) {
        Floor m;
        m.common->hacks[Hack::AirJump] = c.air;
        m.common->hacks[Hack::MultiJump] = c.multi;
        Worm& w = m.AddWorm(40, c.onGround ? 36 : 10);
        m.Frames(c.onGround ? 30 : 1);  // settle, and a frame without jump arms it
        w.vel = {};
        const int jump = m.common->C(Constant::JumpForce);
        w.controlStates = Bit(Worm::Jump);
        m.Frames(1);
        // Up is negative. Testing against half the jump force leaves room for gravity in the same
        // frame.
        EXPECT_EQ(w.vel.y < -jump / 2, c.first) << c.air << c.multi << c.onGround;
        int32_t vy = w.vel.y;
        m.Frames(1);
        // Measured from the speed after the first frame, so the first impulse alone cannot satisfy
        // it.
        EXPECT_EQ(w.vel.y < vy - jump / 2, c.second) << c.air << c.multi << c.onGround;
    }
}

TEST(WormMove, HardLandingCostsHealthWithFallDamage)
{
    for (bool fallDamage : {false, true}) {
        Floor m;
        m.common->hacks[Hack::FallDamage] = fallDamage;
        Worm& w = m.AddWorm(40, 35);
        // About 1.5 pixels a frame downward (100000 / 65536), from one row above the resting
        // height, so the impact comes in the very first frame.
        w.vel.y = 100000;
        m.Frames(1);
        EXPECT_EQ(w.health, fallDamage ? 100 - m.common->C(Constant::FallDamageDown) : 100);
        EXPECT_LT(w.vel.y, 0) << "bounced back up";
    }
}

TEST(WormMove, HealthAboveMaximumIsCut)
{
    Floor m;
    Worm& w = m.AddWorm(40, 36);
    w.health = 250;
    m.Frames(1);
    EXPECT_EQ(w.health, 100);
}

TEST(WormMove, AimSpriteFrame)
{
    struct Case {
        int angle, direction, frame;
    };
    // Facing left, angle 36 is 24 units past the limit of 12 and gives frame 3, which fits eight
    // units a frame. Angles 0 and 100 lie outside 12..64 and give the end frames 0 and 6. Facing
    // right the frames run the other way, from 6 at 64 to 0 at 116.
    const Case cases[] = {{12, 0, 0}, {36, 0, 3}, {64, 0, 6},  {100, 0, 6},
                          {64, 1, 6}, {96, 1, 2}, {116, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        Worm w;
        w.aimingAngle = c.angle << 16;
        w.direction = c.direction;
        EXPECT_EQ(w.AimSpriteFrame(), c.frame) << c.angle << " " << c.direction;
    }
}

TEST(WormHit, SquareAgainstWormPixels)
{
    Floor m;
    Worm& w = m.AddWorm(40, 30);  // body covers x 38..42, y 27..33
    struct Case {
        int x, y, size;
        bool hit;
    };
    // The size counts pixels to each side of the centre. At x = 45, size 2 covers columns 43 to 47
    // and misses the body, while size 3 reaches column 42 and hits. In the last case rows 21 to 27
    // just touch the body's top row.
    const Case cases[] = {{40, 30, 0, true}, {42, 33, 0, true},  {43, 30, 0, false}, {45, 30, 2, false},
                          {45, 30, 3, true}, {40, 26, 0, false}, {40, 24, 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(HitTest(*m.game, c.x, c.y, c.size, w), c.hit) << c.x << "," << c.y << " size " << c.size;
    w.visible = false;
    EXPECT_FALSE(HitTest(*m.game, 40, 30, 5, w));
}

TEST(WormWeapon, LoadingTime)
{
    WeaponType t;
    struct Case {
        int setting, loading, expect;
    };
    // The setting is a percentage: 50 * 50 / 100 = 25 and 200 * 7 / 100 = 14. The result is held
    // at one frame or more when either factor is 0.
    for (Case c : {Case{100, 50, 50}, Case{50, 50, 25}, Case{0, 50, 1}, Case{100, 0, 1}, Case{200, 7, 14}}) {
        t.loadingTime = c.loading;
        EXPECT_EQ(WeaponLoadingTime(t, c.setting), c.expect) << c.setting << " " << c.loading;
    }
}

TEST(WormWeapon, FiresWithDelayThenReloads)
{
    struct Case {
        int setting;
        std::vector<int> shots;  // frames with a shot while fire is held
    };
    // Two shots 3 frames apart, then 50 frames of loading scaled by the setting (at least 1,
    // so with the setting 0 only the delay spaces the shots).
    const Case cases[] = {{100, {1, 4, 54, 57}}, {50, {1, 4, 29, 32}}, {0, {1, 4, 7, 10}}};
    for (const Case& c : cases) {
        Floor m;
        WeaponType& wt = m.common->weapons[0];
        wt.speed = 0;
        wt.ammo = 2;
        wt.delay = 3;
        wt.loadingTime = 50;
        m.settings->loadingTime = c.setting;
        Worm& w = m.AddWorm(40, 36);
        m.Frames(20);  // settle on the floor
        w.controlStates = Bit(Worm::FireKey);
        std::vector<int> shotFrames;
        uint64_t last = 0;
        for (int f = 1; f <= 60 && shotFrames.size() < 4; ++f) {
            m.Frames(1);
            if (m.game->wobjects.count != last)
                shotFrames.push_back(f);
            last = m.game->wobjects.count;
        }
        EXPECT_EQ(shotFrames, c.shots) << "loadingTime " << c.setting;
    }
}

TEST(WormWeapon, ShotStartsAtTheMuzzleWithRecoil)
{
    struct Case {
        bool signedRecoil;
        int recoil;
        int32_t expectVx;
    };
    // Recoil is in hundredths of a pixel per frame against the shot: 50 gives -0.5 * 65536 =
    // -32768. With SignedRecoil the value is read as a signed byte, so 200 becomes -56 and the
    // worm is pushed forward by 56 * 65536 / 100 = 36700.
    for (Case c : {Case{false, 50, -32768}, Case{false, 200, -131072}, Case{true, 200, 36700}}) {
        Floor m;
        m.common->hacks[Hack::SignedRecoil] = c.signedRecoil;
        WeaponType& wt = m.common->weapons[0];
        wt.speed = 200;
        wt.detectDistance = 2;
        wt.recoil = c.recoil;
        Worm& w = m.AddWorm(40, 20);
        w.Fire(*m.game);
        ASSERT_EQ(m.game->wobjects.count, 1u);
        const WObject& o = m.game->wobjects.slots[0];
        // The shot starts 7 pixels ahead of the worm and one above it, and speed 200 means two
        // pixels a frame.
        EXPECT_EQ(o.x, (40 + 7) << 16);
        EXPECT_EQ(o.y, (20 << 16) - 65536);
        EXPECT_EQ(o.vx, 2 * 65536);
        EXPECT_EQ(o.vy, 0);
        EXPECT_EQ(o.owner, 0);
        EXPECT_EQ(w.vel.x, c.expectVx) << c.recoil;
        EXPECT_EQ(w.weapons[0].ammo, wt.ammo - 1);
    }
}

TEST(WormWeapon, ChangeKeySelectsSlots)
{
    Floor m;
    Worm& w = m.AddWorm(40, 36);
    m.Frames(1);
    // Change stays down for the rest of the test, since later lines only add bits; Left and Right
    // then switch slots.
    w.controlStates = Bit(Worm::Change);
    m.Frames(1);
    w.controlStates |= Bit(Worm::Left);
    m.Frames(1);
    EXPECT_EQ(w.currentWeapon, 4) << "slot 0 wraps to 4";
    EXPECT_FALSE(w.Pressed(Worm::Left)) << "the key is consumed";
    // The worm clears the bit it has used, so each step needs a new press: 4 wraps to 0, then 1.
    w.controlStates |= Bit(Worm::Right);
    m.Frames(1);
    w.controlStates |= Bit(Worm::Right);
    m.Frames(1);
    EXPECT_EQ(w.currentWeapon, 1);
}

TEST(WormWeapon, EmptySlotIsSkipped)
{
    Floor m;
    Worm& w = m.AddWorm(40, 36);
    for (auto& s : w.weapons)
        s = WormWeapon{};
    w.controlStates = Bit(Worm::FireKey);
    m.Frames(5);
    EXPECT_EQ(m.game->wobjects.count, 0u);
}

TEST(WormLife, DeathCostsALifeAndCreditsTheKiller)
{
    Floor m;
    Worm& a = m.AddWorm(20, 36);
    Worm& b = m.AddWorm(60, 36);
    m.Frames(1);
    m.game->DamageWorm(b, 500, a.index);
    m.Frames(1);
    EXPECT_FALSE(b.visible);
    EXPECT_EQ(b.lives, m.settings->lives - 1);
    EXPECT_EQ(b.killedTimer, 150);
    EXPECT_EQ(a.kills, 1);
    EXPECT_EQ(b.lastKilledByIdx, a.index);
    EXPECT_EQ(m.game->lastKilledIdx, b.index);
    EXPECT_FALSE(b.ninjarope.out);
    EXPECT_GT(m.game->nobjects.count, 8u) << "blood and worm parts fly";

    // Not ready: it waits; pressing fire lets it respawn after the killed timer.
    m.Frames(200);
    // 200 frames outlast the killed timer of 150, so it is the missing fire press that holds the
    // worm back.
    EXPECT_FALSE(b.visible);
    b.controlStates = Bit(Worm::FireKey);
    int frames = 0;
    // The limit turns a worm that does not come back into a failed check instead of an endless
    // loop.
    while (!b.visible && frames < 400) {
        m.Frames(1);
        ++frames;
    }
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.health, 100);
    EXPECT_FALSE(b.ready);
    EXPECT_TRUE(b.aimingAngle == (32 << 16) || b.aimingAngle == (96 << 16));
}

TEST(WormLife, ScalesOfJusticeDeathTakesLivesUntilHealthIsPositive)
{
    struct Case {
        int health, max, livesLost, healthAfter;
    };
    // Each life adds max to the health until it is above 0: -150 goes to -50 and then 50, two
    // lives. Reaching exactly 0 is not enough, so -100 also takes two. The last row loses a
    // billion and one lives in a single frame, with all values still within 32 bits.
    for (Case c : {Case{-150, 100, 2, 50}, Case{0, 100, 1, 100}, Case{-100, 100, 2, 100},
                   Case{-1000000000, 1, 1000000001, 1}}) {
        Floor m;
        m.settings->gameMode = GMScalesOfJustice;
        m.settings->lives = 2000000000;
        Worm& w = m.AddWorm(40, 36, c.max);
        w.lives = 2000000000;
        w.health = c.health;
        m.Frames(1);
        EXPECT_EQ(w.lives, 2000000000 - c.livesLost) << c.health;
        EXPECT_EQ(w.health, c.healthAfter) << c.health;
    }
}

TEST(WormLife, SpawnSearchInRockTakesTheLastCandidate)
{
    Match m;
    m.Start();
    m.Fill(0, 0, 80, 60, Rock);
    Worm& w = m.AddWorm(40, 30);
    // A copy replays the draws without disturbing the game's own generator. It has to be taken
    // after AddWorm and right before the search, or the two streams could start at different
    // places.
    Rand expect = m.game->rand;
    uint32_t x = 0, y = 0;
    for (int i = 0; i < 50000; ++i) {
        x = expect.Next(80);
        y = expect.Next(60);
    }
    w.FindSpawnPoint(*m.game);
    EXPECT_TRUE(m.game->rand == expect) << "exactly 50,000 candidates";
    EXPECT_EQ(w.pos.x, int32_t(x) << 16);
    EXPECT_EQ(w.pos.y, int32_t(y) << 16);
    EXPECT_EQ(w.killedTimer, -1);
}

TEST(WormLife, SpawnPointAvoidsRockAndDropsToTheGround)
{
    Floor m;
    m.Fill(0, 0, 40, 40, Rock);  // left half solid
    Worm& w = m.AddWorm(70, 36);
    w.FindSpawnPoint(*m.game);
    const int x = Px(w.pos.x), y = Px(w.pos.y);
    // Rock ends at column 39, and the three columns left of the worm have to be free: 43 - 3 = 40.
    EXPECT_GE(x, 43);
    EXPECT_EQ(y, 36) << "dropped until the pixel 4 below is ground";
}

TEST(WormLife, LowHealthBleeds)
{
    Floor m;
    Worm& w = m.AddWorm(40, 36);
    m.Frames(1);
    w.health = 1;
    int before = static_cast<int>(m.game->nobjects.count);
    m.Frames(100);
    EXPECT_GT(static_cast<int>(m.game->nobjects.count), before) << "blood drops appear";
}

TEST(WormMove, AimingMovesTowardTheLimitsAndStopsThere)
{
    struct Case {
        int direction, start;
        Worm::Control key;
        int limit;
    };
    // Facing right the aim lies in 64..116 (up..below horizontal), facing left in 12..64.
    const Case cases[] = {
        {1, 96, Worm::Up, 64}, {1, 96, Worm::Down, 116}, {0, 32, Worm::Up, 64}, {0, 32, Worm::Down, 12}};
    for (const Case& c : cases) {
        Floor m;
        Worm& w = m.AddWorm(40, 36);
        w.direction = c.direction;
        w.aimingAngle = c.start << 16;
        w.controlStates = Bit(c.key);
        m.Frames(10);
        const int moved = w.aimingAngle >> 16;
        EXPECT_NE(moved, c.start) << "the aim moves";
        // Up lowers the angle facing right (96 to 64) but raises it facing left (32 to 64), so the
        // check compares the direction of change with that of the limit.
        EXPECT_EQ(moved < c.start, c.limit < c.start) << "toward the limit";
        m.Frames(200);
        EXPECT_EQ(w.aimingAngle, c.limit << 16) << "held at the limit";
        w.controlStates = 0;
        // Gives leftover aiming speed time to die out, which must not carry the angle past the
        // limit or back from it.
        m.Frames(30);
        EXPECT_EQ(w.aimingAngle, c.limit << 16) << "and stays there once released";
        EXPECT_EQ(w.aimingSpeed, 0);
    }
}

TEST(WormMove, ClimbsStepsAndWallsItPushesAgainst)
{
    // Pushing against rock lifts the worm a pixel a frame while its feet touch; a wall that
    // reaches the top of the level (WalksUntilAWall) cannot be passed.
    for (int step : {1, 2, 8}) {
        Floor m;
        // The surface is row 40 - step, so a worm resting on it has y = 36 - step, which is 28 for
        // a step of 8; the check below allows one pixel more.
        m.Fill(45, 40 - step, 80, 40, Rock);
        Worm& w = m.AddWorm(30, 35);
        m.Frames(30);
        w.controlStates = Bit(Worm::Right);
        m.Frames(150);
        EXPECT_GT(Px(w.pos.x), 50) << "step of " << step;
        EXPECT_LE(Px(w.pos.y), 37 - step) << "standing on the step of " << step;
    }
}
