// The opponent model of the look-ahead: turning the aim to the target, firing on a clear line.
#include <gtest/gtest.h>

#include "ai/AiAction.h"
#include "ai/SimpleAI.h"
#include "tests/ai/AiTestCommon.h"

namespace {

struct SimpleFixture : ::testing::Test {
    aitest::Arena arena;
    Worm* self = nullptr;
    Worm* target = nullptr;
    void SetUp() override
    {
        self = &arena.AddWorm(40, 60);
        target = &arena.AddWorm(120, 60);
        self->direction = 1;
        self->aimingAngle = 96 << 16;  // level, to the right
    }
    uint32_t Run(uint32_t base)
    {
        SimpleAI model(base);
        model.Process(*arena.game, *self);
        return self->controlStates;
    }
};

TEST_F(SimpleFixture, FiresOnAClearLevelLine)
{
    EXPECT_EQ(Run(0), kAiFire);
    // Facing away: fires and turns towards the target.
    self->direction = 0;
    self->aimingAngle = 32 << 16;
    EXPECT_EQ(Run(kAiLeft), kAiFire | kAiRight);
}

TEST_F(SimpleFixture, TurnsTheAimTowardsTheTarget)
{
    struct Case {
        int direction, angle;
        uint32_t expected;
    };
    // The target is level and to the right.
    const Case cases[] = {
        {1, 110, kAiUp},              // aiming below: raise
        {1, 70, kAiDown},             // aiming high: lower
        {1, 98, kAiFire},             // within pi / 16
        {0, 31, kAiRight | kAiFire},  // facing away, aim mirrored and level: fire and turn
        {0, 10, kAiUp},               // mirrored below
        {0, 60, kAiDown},
    };
    for (const Case& c : cases) {
        self->direction = c.direction;
        self->aimingAngle = c.angle << 16;
        EXPECT_EQ(Run(0), c.expected) << c.direction << " " << c.angle;
    }
}

TEST_F(SimpleFixture, WallBetweenHoldsFireOnlyWhenTheBaseHadFire)
{
    arena.Fill(78, 0, 84, 80, fixture::Rock);
    EXPECT_EQ(Run(kAiJump | kAiChange), kAiJump) << "no fire, change cleared, the rest kept";
    EXPECT_EQ(Run(kAiFire | kAiJump), kAiFire | kAiJump);
    // Thin dirt (one sample) still counts as clear.
    arena.Fill(78, 0, 84, 80, fixture::Back);
    arena.Fill(80, 0, 82, 80, fixture::Dirt);
    EXPECT_EQ(Run(0), kAiFire);
}

TEST_F(SimpleFixture, AWormThatIsNotVisibleOnlyAddsFire)
{
    self->visible = false;
    self->controlStates = kAiLeft | kAiUp;
    EXPECT_EQ(Run(0), kAiLeft | kAiUp | kAiFire);
}

}  // namespace
