#pragma once

#include <functional>
#include <vector>

#include "game/WeaponSelection.h"
#include "platform/InputState.h"

// The weapon selection's gamepad input over the front end's open gamepads. `slotOfPlayer` gives
// the gamepad slot of a player (FrontEnd::FindPlayerGamepad), -1 for none.
class GamepadWeaponPads final : public WeaponSelectionPads {
public:
    GamepadWeaponPads(std::vector<GamepadState>& pads, std::function<int(int player)> slotOfPlayer)
        : pads(pads),
          slotOfPlayer(std::move(slotOfPlayer))
    {}

    bool StickLeftHeld(int player) override;
    bool StickRightHeld(int player) override;
    bool TakeUpPress(int player) override;
    bool TakeDownPress(int player) override;
    bool TakeFirePress(int player) override;

private:
    GamepadState* Pad(int player);

    std::vector<GamepadState>& pads;
    std::function<int(int player)> slotOfPlayer;
};
