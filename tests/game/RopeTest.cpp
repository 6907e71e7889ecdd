// Ninja rope: throwing, attaching to the level and to worms, length control, pull and release.

#include <gtest/gtest.h>

#include "ObjectTestFixture.h"
#include "game/NObject.h"

using namespace fixture;

namespace {

// Worm::Control values are bit positions; the shift makes a mask, and masks are joined with | into
// controlStates.
constexpr uint32_t Bit(Worm::Control c) { return 1u << c; }

// A worm in open air below a rock ceiling (rows 0..9).
struct Ceiling : Match {
    Ceiling()
    {
        // Rows 10 to 49 stay open between ceiling and floor. The floor begins at row 50, four rows
        // below the usual worm position of y 46.
        Start();
        Fill(0, 0, 80, 10, Rock);
        Fill(0, 50, 80, 60, Rock);
    }
};

}  // namespace

TEST(Rope, ThrowStartsAtTheWormAlongTheAim)
{
    Ceiling m;
    Worm& w = m.AddWorm(40, 46);
    // Angles, positions and speeds are 16.16 fixed point, so 65536 is one pixel. At 64 the throw
    // has no sideways part and goes up at 4 pixels a frame.
    w.aimingAngle = 64 << 16;  // straight up
    w.controlStates = Bit(Worm::Change) | Bit(Worm::Jump);
    // The worm is processed without the rope's own Process, which would add gravity to the speed
    // checked below.
    m.game->worms[0]->Process(*m.game);
    EXPECT_TRUE(w.ninjarope.out);
    EXPECT_FALSE(w.ninjarope.attached);
    EXPECT_FALSE(w.Pressed(Worm::Jump)) << "the jump bit is consumed";
    EXPECT_EQ(w.ninjarope.length, m.common->C(Constant::NRInitialLength));
    EXPECT_EQ(w.ninjarope.vel.x, 0);
    EXPECT_EQ(w.ninjarope.vel.y, -65536 * 4);
}

TEST(Rope, AttachesToRockAndPullsTheWormUp)
{
    Ceiling m;
    // Set before the throw because the rope takes its length from this constant on contact.
    m.common->constants[Constant::NRAttachLength] = 100;
    Worm& w = m.AddWorm(40, 46);
    w.aimingAngle = 64 << 16;
    w.controlStates = Bit(Worm::Change) | Bit(Worm::Jump);
    m.Frames(1);
    w.controlStates = 0;
    int frames = 0;
    // The limit of 100 frames turns a rope that misses the rock into a failed assertion instead of
    // an endless loop.
    while (!w.ninjarope.attached && frames < 100) {
        m.Frames(1);
        ++frames;
    }
    ASSERT_TRUE(w.ninjarope.attached);
    EXPECT_EQ(w.ninjarope.length, m.common->C(Constant::NRAttachLength));
    EXPECT_EQ(w.ninjarope.vel, IVec2{});
    EXPECT_LE(Px(w.ninjarope.pos.y), 10);
    // -1 means that the rope holds the level; a value from 0 up is the index of the hooked worm.
    EXPECT_EQ(w.ninjarope.attachedWorm, -1);

    // The rope is longer than its length: the worm is pulled toward it.
    const int y0 = Px(w.pos.y);
    m.Frames(60);
    EXPECT_LT(Px(w.pos.y), y0 - 5);
    EXPECT_TRUE(w.ninjarope.attached);

    // Jump without change lets go.
    w.controlStates = Bit(Worm::Jump);
    m.Frames(1);
    EXPECT_FALSE(w.ninjarope.out);
    EXPECT_FALSE(w.ninjarope.attached);
}

TEST(Rope, LengthControlClampsToLimits)
{
    struct Case {
        uint32_t key;
        int start, expect;
    };
    Ceiling probe;
    const int pull = probe.common->C(Constant::NRPullVel);
    const int minLen = probe.common->C(Constant::NRMinLength),
              maxLen = probe.common->C(Constant::NRMaxLength);
    // Start lengths one unit inside a limit must stop at the limit rather than step past it. The
    // last row holds Change without a direction: 50 is still raised to the minimum, so clamping
    // does not depend on Up or Down.
    const Case cases[] = {
        {Bit(Worm::Up), 1000, 1000 - pull},
        {Bit(Worm::Down), 1000, 1000 + pull},
        {Bit(Worm::Up), minLen + 1, minLen},
        {Bit(Worm::Down), maxLen - 1, maxLen},
        {0, 50, minLen},
    };
    for (const Case& c : cases) {
        Ceiling m;
        Worm& w = m.AddWorm(40, 46);
        w.ninjarope.out = true;
        w.ninjarope.attached = true;
        w.ninjarope.pos = {40 << 16, 9 << 16};
        w.ninjarope.length = c.start;
        w.controlStates = Bit(Worm::Change) | c.key;
        w.Process(*m.game);
        EXPECT_EQ(w.ninjarope.length, c.expect) << c.start;
    }
}

TEST(Rope, DirtContactThrowsDirtOfItsColour)
{
    Ceiling m;
    // Repaints the rock ceiling, so that the rope meets dirt in rows 0 to 9.
    m.Fill(0, 0, 80, 10, Dirt);
    Worm& w = m.AddWorm(40, 46);
    w.ninjarope.out = true;
    // One step of -3 takes the rope from row 12 to row 9, the lowest dirt row, so a single Process
    // call makes the contact.
    w.ninjarope.pos = {40 << 16, 12 << 16};
    w.ninjarope.vel = {0, -3 << 16};
    w.ninjarope.Process(w, *m.game);
    ASSERT_TRUE(w.ninjarope.attached);
    EXPECT_EQ(m.game->nobjects.count, 11u);
    const NObject& n = m.game->nobjects.slots[0];
    EXPECT_EQ(n.type, &m.common->nobjects[2]);
    EXPECT_EQ(n.frame, Dirt);
}

TEST(Rope, HooksOntoAnotherWormAndFollowsIt)
{
    Ceiling m;
    Worm& a = m.AddWorm(20, 46);
    Worm& b = m.AddWorm(40, 30);
    a.ninjarope.out = true;
    a.ninjarope.attached = true;
    // The rope lies one row below worm b and is already attached, yet Process must still find the
    // worm and move the rope onto it.
    a.ninjarope.pos = {40 << 16, 31 << 16};
    a.ninjarope.vel = {};
    a.ninjarope.length = 10;  // far shorter than the distance: both are pulled
    b.vel = {1000, 0};
    a.ninjarope.Process(a, *m.game);
    EXPECT_EQ(a.ninjarope.attachedWorm, 1);
    EXPECT_TRUE(a.ninjarope.attached);
    EXPECT_EQ(a.ninjarope.pos, b.pos);
    // The pull has already changed b's speed here, so the rope has to carry the changed value, not
    // the initial 1000.
    EXPECT_EQ(a.ninjarope.vel, b.vel);
    EXPECT_LT(b.vel.x, 1000) << "the hooked worm is pulled toward the thrower";
    EXPECT_GT(a.vel.x, 0) << "the thrower is pulled toward the hooked worm";
}

TEST(Rope, LeavingTheLevelAttachesAtTheEdge)
{
    Match m;
    m.Start(40, 30);
    Worm& w = m.AddWorm(20, 15);
    w.ninjarope.out = true;
    w.ninjarope.pos = {20 << 16, 2 << 16};
    // Row 2 minus 20 would be row -18; the rope has to be held at row 0 and attach there.
    w.ninjarope.vel = {0, -20 << 16};
    w.ninjarope.Process(w, *m.game);
    EXPECT_TRUE(w.ninjarope.attached);
    EXPECT_EQ(w.ninjarope.pos.y, 0);
    EXPECT_EQ(m.game->nobjects.count, 0u) << "background at the edge: no dirt";
}

TEST(Rope, FreeRopeFallsWhileFlying)
{
    Ceiling m;
    Worm& w = m.AddWorm(40, 46);
    w.ninjarope.out = true;
    w.ninjarope.pos = {40 << 16, 30 << 16};
    w.ninjarope.vel = {65536, 0};
    // Long enough for the 16 rows between rope and worm, so no pull mixes into the speed and
    // gravity is the one change.
    w.ninjarope.length = 4000;
    w.ninjarope.Process(w, *m.game);
    EXPECT_FALSE(w.ninjarope.attached);
    EXPECT_EQ(w.ninjarope.vel.y, m.common->C(Constant::NinjaropeGravity));
    EXPECT_EQ(w.ninjarope.vel.x, 65536);
}
