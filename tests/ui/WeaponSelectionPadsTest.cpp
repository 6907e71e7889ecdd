#include "ui/WeaponSelectionPads.h"

#include <gtest/gtest.h>

namespace {

TEST(WeaponSelectionPads, EachPlayerReadsItsOwnPad)
{
    std::vector<GamepadState> pads(2);
    // Player 0 has no pad, player 1 the second slot.
    GamepadWeaponPads input(pads, [](int player) { return player == 1 ? 1 : -1; });
    pads[0].axisHeld[1] = true;
    pads[0].buttonPressed[0] = true;
    EXPECT_FALSE(input.StickLeftHeld(0));
    EXPECT_FALSE(input.TakeFirePress(0));
    EXPECT_FALSE(input.StickLeftHeld(1));

    pads[1].axisHeld[1] = true;  // left stick pushed left: held, every time it is asked
    EXPECT_TRUE(input.StickLeftHeld(1));
    EXPECT_TRUE(input.StickLeftHeld(1));
    EXPECT_FALSE(input.StickRightHeld(1));
    pads[1].axisHeld[0] = true;
    EXPECT_TRUE(input.StickRightHeld(1));

    pads[1].buttonPressed[0] = true;  // first button: one press, consumed
    EXPECT_TRUE(input.TakeFirePress(1));
    EXPECT_FALSE(input.TakeFirePress(1));
    EXPECT_TRUE(pads[0].buttonPressed[0]);  // the other pad's latch is untouched
}

TEST(WeaponSelectionPads, DirectionsFromDpadOrStickAreConsumedTogether)
{
    struct Case {
        bool dpad, stick;
        bool up;
    };
    const Case cases[] = {
        {true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        std::vector<GamepadState> pads(1);
        GamepadWeaponPads input(pads, [](int) { return 0; });
        pads[0].buttonPressed[11] = c.dpad;
        pads[0].axisPressed[3] = c.stick;  // left y negative
        EXPECT_EQ(input.TakeUpPress(0), c.up);
        EXPECT_FALSE(input.TakeUpPress(0));  // both latches consumed by one press
        pads[0].buttonPressed[12] = c.dpad;
        pads[0].axisPressed[2] = c.stick;  // left y positive
        EXPECT_EQ(input.TakeDownPress(0), c.up);
        EXPECT_FALSE(input.TakeDownPress(0));
    }
    std::vector<GamepadState> none;
    GamepadWeaponPads input(none, [](int) { return 3; });  // slot beyond the open pads
    EXPECT_FALSE(input.TakeUpPress(0));
}

}  // namespace
