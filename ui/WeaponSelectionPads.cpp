/*
 * Answers the weapon selection's input questions from the gamepad state of a player's slot. Held
 * queries leave the state as it is, while the Take methods clear the latch they read, so one press
 * counts once.
 */
#include "ui/WeaponSelectionPads.h"

namespace {

constexpr int kButtonFirst = 0;
constexpr int kDpadUp = 11;
constexpr int kDpadDown = 12;
constexpr int kLeftXNegative = 1;  // axis direction latches: 2 * axis (+1 for negative)
constexpr int kLeftXPositive = 0;

// A D-pad press or the matching left-stick direction press; both latches are consumed.
bool TakeDirection(GamepadState& pad, int button)
{
    int dir = DpadStickDirection(button);
    // Read before the latches are cleared. Clearing both makes a D-pad and stick press that arrive
    // together count as one move.
    bool pressed = pad.buttonPressed[button] || (dir >= 0 && pad.axisPressed[dir]);
    pad.buttonPressed[button] = false;
    if (dir >= 0)
        pad.axisPressed[dir] = false;
    return pressed;
}

}  // namespace

GamepadState* GamepadWeaponPads::Pad(int player)
{
    // An unset slotOfPlayer counts as no gamepad, as does a slot outside the list; callers then
    // report nothing held or pressed.
    int slot = slotOfPlayer ? slotOfPlayer(player) : -1;
    if (slot < 0 || static_cast<std::size_t>(slot) >= pads.size())
        return nullptr;
    return &pads[static_cast<std::size_t>(slot)];
}

bool GamepadWeaponPads::StickLeftHeld(int player)
{
    GamepadState* p = Pad(player);
    return p && p->axisHeld[kLeftXNegative];
}

bool GamepadWeaponPads::StickRightHeld(int player)
{
    GamepadState* p = Pad(player);
    return p && p->axisHeld[kLeftXPositive];
}

bool GamepadWeaponPads::TakeUpPress(int player)
{
    GamepadState* p = Pad(player);
    return p && TakeDirection(*p, kDpadUp);
}

bool GamepadWeaponPads::TakeDownPress(int player)
{
    GamepadState* p = Pad(player);
    return p && TakeDirection(*p, kDpadDown);
}

bool GamepadWeaponPads::TakeFirePress(int player)
{
    GamepadState* p = Pad(player);
    if (!p || !p->buttonPressed[kButtonFirst])
        return false;
    p->buttonPressed[kButtonFirst] = false;
    return true;
}
