#pragma once
// Gamepads of the platform layer (SDL2 game controllers), by joystick instance id.

#include <string>
#include <vector>

namespace platform {

struct OpenedGamepad {
    void* handle = nullptr;
    int instanceId = -1;
    std::string name;    // "" when the platform has none
    std::string serial;  // "" when the device reports none
};

// Hints that must be set before gamepads are opened (positional face buttons).
void SetGamepadHints();
// Turns gamepad events on (the subsystem must be initialised).
void EnableGamepadEvents();
// Instance ids of every connected device that is a gamepad, in device order.
std::vector<int> ConnectedGamepadIds();
// Opens the gamepad with that joystick instance id; false when there is none.
bool OpenGamepad(int instanceId, OpenedGamepad& out);
void CloseGamepad(void* handle);

}  // namespace platform
