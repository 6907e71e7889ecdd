// The planner's action set: control bits of each kind of action, weapon changes towards the
// wanted slot, and the state kept between actions.
#include <gtest/gtest.h>

#include "ai/AiAction.h"
#include "tests/ai/AiTestCommon.h"

namespace {

// Checks how ActionState turns an action number and a worm's situation into control bits, against
// a pair of worms that SetUp places anew for each test. An ActionState carries memory from call to
// call, such as the wanted slot and the dead frames, so cases that must not affect each other
// start a fresh one and sequences reuse it. While a visible worm holds another slot than the
// wanted one, changing weapons takes precedence over the requested action.
struct ActionFixture : ::testing::Test {
    aitest::Arena arena;
    Worm* self = nullptr;
    Worm* other = nullptr;
    void SetUp() override
    {
        self = &arena.AddWorm(50, 70);
        other = &arena.AddWorm(120, 70);
    }
};

TEST_F(ActionFixture, MoveActionsMapBitsToControls)
{
    struct Case {
        int action;
        uint32_t controls;
    };
    const Case cases[] = {
        {0, 0},
        {1, kAiJump},
        {2, kAiFire},
        {4, kAiRight},
        {8, kAiLeft},
        {12, kAiLeft | kAiRight},  // dig
        {16, kAiDown},
        {32, kAiUp},
        {32 + 8 + 2 + 1, kAiUp | kAiLeft | kAiFire | kAiJump},
        {47, kAiUp | kAiLeft | kAiRight | kAiFire | kAiJump},
        {53, kAiChange | kAiJump},
        {54, kAiChange | kAiDown},
        {55, kAiChange | kAiUp},
    };
    for (const Case& c : cases) {
        ActionState s;
        EXPECT_EQ(s.ActionToControls(c.action, *arena.game, *self), c.controls) << c.action;
        EXPECT_EQ(s.lastAction, c.action);
    }
    // The down and up bits, 16 and 32, first meet at 48, so 47 is the highest plain bit set
    // without both.
    for (int a = 0; a < kAiMoveActions; ++a) {
        ActionState s;
        uint32_t bits = s.ActionToControls(a, *arena.game, *self);
        EXPECT_FALSE((bits & kAiUp) && (bits & kAiDown)) << a;
    }
}

// Actions 50 and 51 name slots 2 and 3. Naming the slot already held and wanted presses nothing,
// while a new one presses change alone on this first call, without a direction.
TEST_F(ActionFixture, SelectingTheWantedSlotAgainGivesNothing)
{
    ActionState s;
    s.wantedWeapon = 2;
    self->currentWeapon = 2;
    EXPECT_EQ(s.ActionToControls(50, *arena.game, *self), 0u);
    EXPECT_EQ(s.wantedWeapon, 2);
    EXPECT_EQ(s.ActionToControls(51, *arena.game, *self), kAiChange);
    EXPECT_EQ(s.wantedWeapon, 3);
}

TEST_F(ActionFixture, OffTheWantedSlotOnlyChangesTowardsIt)
{
    struct Case {
        int current, wanted;
        uint32_t controls;
    };
    // The five slots form a ring and the shorter way round wins: 0 to 3 is three steps right but
    // two left through 4, hence left, while 4 to 0 is one step right across the end.
    const Case cases[] = {
        {0, 1, kAiChange | kAiRight}, {0, 2, kAiChange | kAiRight}, {0, 3, kAiChange | kAiLeft},
        {0, 4, kAiChange | kAiLeft},  {3, 2, kAiChange | kAiLeft},  {4, 0, kAiChange | kAiRight},
        {1, 4, kAiChange | kAiLeft},
    };
    for (const Case& c : cases) {
        ActionState s;
        s.wantedWeapon = c.wanted;
        self->currentWeapon = c.current;
        EXPECT_EQ(s.ActionToControls(2, *arena.game, *self), c.controls)
            << c.current << " -> " << c.wanted << ": the fire action is not applied";
        // The requested action is recorded even though its fire bit was withheld.
        EXPECT_EQ(s.lastAction, 2);
    }
    // A worm that is not visible plays the action itself.
    ActionState s;
    s.wantedWeapon = 3;
    self->currentWeapon = 0;
    self->visible = false;
    EXPECT_EQ(s.ActionToControls(2, *arena.game, *self), kAiFire);
}

TEST_F(ActionFixture, StateFollowsFacingRopeAndDeadFrames)
{
    ActionState s;
    self->direction = 1;  // other is to the right
    s.ActionToControls(0, *arena.game, *self);
    EXPECT_TRUE(s.facingOpponent);
    EXPECT_FALSE(s.ropeOut);
    EXPECT_EQ(s.deadFrames, 0);

    self->direction = 0;
    self->ninjarope.out = true;
    self->visible = false;
    self->ready = false;
    s.ActionToControls(0, *arena.game, *self);
    s.ActionToControls(0, *arena.game, *self);
    EXPECT_FALSE(s.facingOpponent);
    EXPECT_TRUE(s.ropeOut);
    EXPECT_EQ(s.deadFrames, 2);
    // The worm is still not visible here, so ready alone resets the count.
    self->ready = true;
    s.ActionToControls(0, *arena.game, *self);
    EXPECT_EQ(s.deadFrames, 0);
}

}  // namespace
