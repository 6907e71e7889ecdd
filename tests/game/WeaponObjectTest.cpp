// Weapon objects: flight paths of each shot type, bouncing, trails, splinters and worm hits.

#include <gtest/gtest.h>

#include "ObjectTestFixture.h"
#include "game/NObject.h"
#include "game/SObject.h"
#include "game/WObject.h"

using namespace fixture;

namespace {

struct Open : Match {
    Open() { Start(); }
    WeaponType& Type(int i = 0) { return common->weapons[static_cast<size_t>(i)]; }
    // Takes whole pixels and shifts them to 16.16. Angle 96 flies right and 0 down, and speed 100
    // is one pixel a frame, 65536. An owner of -1 stands for no worm.
    WObject& Shoot(int type, int angle, int speed, int x, int y, int owner = -1)
    {
        return *WObject::Create(Type(type), *game, angle, IVec2{}, speed, IVec2{x << 16, y << 16}, owner,
                                &Type(type));
    }
    WObject& Slot(int i) { return game->wobjects.slots[static_cast<size_t>(i)]; }
};

}  // namespace

TEST(WeaponObject, GravityPullsAPlainShotDown)
{
    Open m;
    m.Type().gravity = 2000;
    WObject& o = m.Shoot(0, 96, 100, 10, 10);
    EXPECT_EQ(o.vx, 65536);
    m.Frames(3);
    // Speed moves the shot before gravity is added: frame one adds 0 to y, frame two 2000 and
    // frame three 4000, while vy ends at 6000.
    EXPECT_EQ(o.vy, 6000);
    EXPECT_EQ(o.x, (13 << 16));
    EXPECT_EQ(o.y, (10 << 16) + 2000 + 4000);
}

TEST(WeaponObject, FrameFromAngleForShotType1)
{
    Open m;
    m.Type().shotType = 1;
    m.Type().startFrame = 0;
    struct Case {
        int angle, frame;
    };
    // These frames fit (angle - 12) / 8, rounded down and kept within 0 to 12: 96 gives 84 / 8 =
    // 10, 10 falls below 0 and becomes 0, and 127 gives 14, which is cut to 12.
    for (Case c :
         {Case{96, 10}, Case{10, 0}, Case{64, 6}, Case{65, 6}, Case{127, 12}, Case{12, 0}, Case{20, 1}})
        EXPECT_EQ(m.Shoot(0, c.angle, 0, 10, 10).frame, c.frame) << c.angle;
}

TEST(WeaponObject, SteerableShotTurnsWithTheOwnersKeys)
{
    Open m;
    m.Type().shotType = 2;
    m.Type().speed = 100;
    m.Type().startFrame = 0;
    Worm& w = m.AddWorm(10, 50);
    w.weapons[0].type = &m.Type();
    WObject& o = m.Shoot(0, 96, 100, 20, 30, 0);
    w.controlStates = 1u << Worm::Left;
    m.Frames(1);
    EXPECT_LT(o.frame, 96);
    EXPECT_FALSE(w.movable) << "steering holds the worm";
    m.Frames(20);
    EXPECT_LT(o.vy, 0) << "turned from right toward up";
    // Still 1 after 21 frames with one shot in the air, so the count is renewed and not summed
    // over frames.
    EXPECT_EQ(w.steerableCount, 1);
    w.controlStates = 0;
    m.Frames(1);
    EXPECT_TRUE(w.movable);
}

TEST(WeaponObject, SelfPropelledShotAccelerates)
{
    Open m;
    m.Type().shotType = 3;
    // 50 is half a pixel per frame, so two frames from rest reach 65536.
    m.Type().addSpeed = 50;
    m.Type().startFrame = 0;
    WObject& o = m.Shoot(0, 96, 0, 10, 30);
    m.Frames(2);
    EXPECT_EQ(o.vx, 65536);
    EXPECT_EQ(o.vy, 0);
}

TEST(WeaponObject, ShotType4TakesUpToEightStepsAFrame)
{
    Open m;
    m.Type().shotType = 4;
    WObject& o = m.Shoot(0, 96, 100, 10, 30);
    m.Frames(1);
    EXPECT_EQ(o.x, 18 << 16);
}

TEST(WeaponObject, UnlimitedStepShotStopsOnTheFirstObstacleOrTheCap)
{
    Open m;
    m.Fill(60, 0, 80, 60, Rock);
    WeaponType& t = m.Type(28);
    t.shotType = 4;
    t.explGround = true;
    t.createOnExp = 1;
    m.Shoot(28, 96, 100, 10, 30);
    m.Frames(1);
    EXPECT_EQ(m.game->wobjects.count, 0u) << "flew 50 pixels in one frame and blew up";
    EXPECT_EQ(m.game->sobjects.count, 1u);

    // Bouncing in a closed pocket: the frame still ends.
    Open p;
    p.Fill(0, 0, 80, 60, Rock);
    p.Fill(30, 30, 33, 33, Back);
    WeaponType& b = p.Type(28);
    b.shotType = 4;
    // A full bounce loses no speed, so the shot would not come to rest by itself and the step cap
    // has to end the frame.
    b.bounce = 100;
    p.Shoot(28, 96, 100, 31, 31);
    p.Frames(2);
    EXPECT_EQ(p.game->wobjects.count, 1u);
}

TEST(WeaponObject, BounceKeepsItsPercentage)
{
    struct Case {
        int bounce;
        int32_t vx, vy;
    };
    // Moving right at 2 px/frame and down at 0.5 px/frame into a wall two pixels ahead.
    for (Case c : {Case{100, -131072, 32768}, Case{50, -65536, 26214}}) {
        Open m;
        m.Fill(13, 0, 80, 60, Rock);
        WeaponType& t = m.Type();
        t.bounce = c.bounce;
        WObject& o = m.Shoot(0, 96, 200, 10, 10);
        o.vy = 32768;
        m.Frames(1);
        // The component facing the wall is reversed and scaled: 131072 * 50 / 100 = 65536. At 50
        // the other one drops too, 32768 * 4 / 5 = 26214, while at 100 it is untouched.
        EXPECT_EQ(o.vx, c.vx) << c.bounce;
        EXPECT_EQ(o.vy, c.vy) << c.bounce;
    }
}

TEST(WeaponObject, GroundStopsOrBlowsUp)
{
    for (bool explGround : {false, true}) {
        Open m;
        m.Fill(0, 40, 80, 60, Rock);
        WeaponType& t = m.Type();
        t.explGround = explGround;
        t.createOnExp = 1;
        t.splinterAmount = 5;
        t.splinterType = 3;
        // One pixel down from 38 is still above the floor at 40, so the ground check must look
        // ahead of the shot for this single frame to suffice.
        WObject& o = m.Shoot(0, 0, 100, 20, 38);
        m.Frames(1);
        if (explGround) {
            EXPECT_EQ(m.game->wobjects.count, 0u);
            EXPECT_EQ(m.game->sobjects.count, 1u);
            EXPECT_EQ(m.game->nobjects.count, 5u) << "splinters";
        } else {
            EXPECT_EQ(o.vx, 0);
            EXPECT_EQ(o.vy, 0);
            EXPECT_TRUE(o.used);
        }
    }
}

TEST(WeaponObject, HitDamagesAndPushesTheWorm)
{
    struct Case {
        bool explode;
        uint64_t wobjects, sobjects;
    };
    // Hitting the worm removes the shot in both cases; wormExplode decides whether an explosion is
    // left behind.
    for (Case c : {Case{false, 0, 0}, Case{true, 0, 1}}) {
        Open m;
        Worm& w = m.AddWorm(30, 30);
        // This second worm has index 1 and owns the shot, so that worm 0 is hit by somebody
        // else's.
        m.AddWorm(60, 30);
        WeaponType& t = m.Type();
        t.hitDamage = 10;
        t.blowAway = 50;
        t.wormCollide = true;
        t.wormExplode = c.explode;
        t.createOnExp = 1;
        m.Shoot(0, 96, 100, 27, 30, 1);
        m.Frames(1);
        EXPECT_EQ(w.health, 90);
        EXPECT_EQ(w.lastKilledByIdx, -1);
        EXPECT_GT(w.vel.x, 0) << "pushed along the shot";
        EXPECT_EQ(m.game->wobjects.count, c.wobjects);
        EXPECT_EQ(m.game->sobjects.count, c.sobjects);
    }
}

TEST(WeaponObject, FuseRunsOut)
{
    Open m;
    WeaponType& t = m.Type();
    t.timeToExplo = 5;
    t.speed = 0;
    t.createOnExp = 1;
    m.Shoot(0, 0, 0, 20, 20);
    // A fuse of 5 leaves the shot alive for five frames, and the sixth sets it off.
    m.Frames(5);
    EXPECT_EQ(m.game->wobjects.count, 1u);
    m.Frames(1);
    EXPECT_EQ(m.game->wobjects.count, 0u);
    EXPECT_EQ(m.game->sobjects.count, 1u);
}

TEST(WeaponObject, TrailsEveryDelayFramesAndNoneForDelayZero)
{
    struct Case {
        int objDelay, partDelay;
        uint64_t sobjects, nobjects;
    };
    // Over four frames a delay of 1 makes 4 objects and a delay of 2 makes 2; a delay of 0
    // switches the trail off.
    for (Case c : {Case{1, 2, 4, 2}, Case{0, 0, 0, 0}}) {
        Open m;
        WeaponType& t = m.Type();
        t.speed = 0;
        t.objTrailType = 2;
        t.objTrailDelay = c.objDelay;
        t.partTrailObj = 3;
        t.partTrailDelay = c.partDelay;
        // The long animation keeps the trail objects alive for all four frames, so the final count
        // equals the number made.
        m.common->sobjects[2].animDelay = 100;
        m.Shoot(0, 0, 0, 20, 20);
        m.Frames(4);
        EXPECT_EQ(m.game->sobjects.count, c.sobjects) << c.objDelay;
        EXPECT_EQ(m.game->nobjects.count, c.nobjects) << c.partDelay;
    }
}

TEST(WeaponObject, TrailThatBlowsUpItsOwnObjectEndsTheStep)
{
    Open m;
    WeaponType& t = m.Type();
    t.speed = 0;
    t.affectByExplosions = true;
    t.chainExplosion = true;
    t.objTrailType = 2;
    t.objTrailDelay = 1;
    m.common->sobjects[2].detectRange = 5;
    // The trail object appears at the shot's own place, and its damage sets off the shot while the
    // shot is still taking its step.
    m.common->sobjects[2].damage = 1;
    m.Shoot(0, 0, 0, 20, 20);
    m.Frames(1);
    EXPECT_EQ(m.game->wobjects.count, 0u);
    // The counter and the slots must agree that nothing is left, so the object has to be released
    // exactly once.
    EXPECT_EQ(LiveCount(m.game->wobjects), 0);
}

TEST(WeaponObject, CollidingObjectsPushEachOther)
{
    Open m;
    WeaponType& t = m.Type();
    t.collideWithObjects = true;
    t.blowAway = 100;
    m.common->weapons[1].speed = 0;
    WObject& pusher = m.Shoot(0, 96, 100, 20, 20);
    WObject& other = m.Shoot(1, 0, 0, 22, 20);
    (void)pusher;
    m.Frames(1);
    EXPECT_EQ(other.vx, 65536);
}

TEST(WeaponObject, RemoteDetonationWithFireAndChange)
{
    Open m;
    m.common->hacks[Hack::RemExp] = true;
    m.common->constants[Constant::RemExpObject] = 1;  // weapon 0
    WeaponType& t = m.Type();
    t.speed = 0;
    // Long enough that the fuse cannot be what ends the shot within these three frames.
    t.timeToExplo = 1000;
    t.createOnExp = 1;
    Worm& w = m.AddWorm(60, 30);
    m.Shoot(0, 0, 0, 20, 20, 0);
    m.Frames(2);
    EXPECT_EQ(m.game->wobjects.count, 1u);
    w.controlStates = (1u << Worm::FireKey) | (1u << Worm::Change);
    m.Frames(1);
    EXPECT_EQ(m.game->wobjects.count, 0u);
}
