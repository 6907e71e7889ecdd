#pragma once
// Held and pressed state of the keyboard and the open gamepads, as the front end keeps it.
// Header-only and free of SDL, so code below the front end can use the same records.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/InputKeys.h"

constexpr int kGamepadButtons = 26;           // a binding may name 0..25
constexpr int kGamepadAxisDirections = 12;    // two per axis: 2a positive, 2a + 1 negative
constexpr int kGamepadAxisThreshold = 10000;  // strict: beyond +-10000 counts as pushed
constexpr int kGamepadAxisCodeBase = 100;     // binding code of axis a: 100 + 2a (+), 101 + 2a (-)
constexpr int kMaxHotplugGamepads = 2;

struct GamepadState {
    void* handle = nullptr;  // platform gamepad handle (owned by the front end)
    int instanceId = -1;     // joystick instance id
    std::string name;        // as the platform names it at open time ("" when none)
    std::string serial;      // "" when the platform gives none
    bool buttonHeld[kGamepadButtons] = {};
    bool buttonPressed[kGamepadButtons] = {};
    bool axisHeld[kGamepadAxisDirections] = {};
    bool axisPressed[kGamepadAxisDirections] = {};

    void ClearFlags()
    {
        for (int i = 0; i < kGamepadButtons; ++i)
            buttonHeld[i] = buttonPressed[i] = false;
        for (int i = 0; i < kGamepadAxisDirections; ++i)
            axisHeld[i] = axisPressed[i] = false;
    }
};

// What the settings say about one player's gamepad, for FindGamepadSlot.
struct PlayerGamepadChoice {
    bool usesGamepad = false;
    std::string name;
    std::string serial;
};

// One entry of the device choice: name, serial, label ("Name #2" when a name repeats), slot.
struct ConnectedGamepad {
    std::string name;
    std::string serial;
    std::string label;
    int slot = 0;
};

// The stick direction latch index that stands in for a D-pad button, or -1.
inline int DpadStickDirection(int button)
{
    switch (button) {
    case 11: return 2 * 1 + 1;  // up: left y negative
    case 12: return 2 * 1;      // down: left y positive
    case 13: return 2 * 0 + 1;  // left: left x negative
    case 14: return 2 * 0;      // right: left x positive
    default: return -1;
    }
}

// The gamepad slot of `player` (0 or 1) among `pads`, or -1. The other player's choice is
// needed when both name the same model: then player 0 takes the first match, player 1 the
// second. A matching serial picks its pad at once.
inline int FindGamepadSlot(const std::vector<GamepadState>& pads, int player, const PlayerGamepadChoice& self,
                           const PlayerGamepadChoice& other)
{
    if (player != 0 && player != 1)
        return -1;
    if (!self.usesGamepad || self.name.empty())
        return -1;
    int first = -1, second = -1;
    for (int slot = 0; slot < static_cast<int>(pads.size()); ++slot) {
        if (pads[slot].name != self.name)
            continue;
        if (!self.serial.empty() && pads[slot].serial == self.serial)
            return slot;
        if (first < 0)
            first = slot;
        else if (second < 0)
            second = slot;
    }
    if (first < 0)
        return -1;
    if (second >= 0 && other.usesGamepad && other.name == self.name)
        return player == 0 ? first : second;
    return first;
}

struct InputState {
    bool keyState[kKeyCount] = {};    // held; cleared on release and when a press is consumed
    bool keyPressed[kKeyCount] = {};  // latched on key down until consumed or seen released
    std::unordered_map<std::uint32_t, bool> extraKeyState;  // bindings above 176
    std::vector<GamepadState> gamepads;

    bool KeyHeld(std::uint32_t code) const
    {
        if (code < static_cast<std::uint32_t>(kKeyCount))
            return keyState[code];
        auto it = extraKeyState.find(code);
        return it != extraKeyState.end() && it->second;
    }
    // The press latch, without consuming it.
    bool KeyLatched(std::uint32_t code) const
    {
        if (code < static_cast<std::uint32_t>(kKeyCount))
            return keyPressed[code];
        return KeyHeld(code);
    }
    // Consumes a press: the latch and the held flag are cleared.
    void ConsumeKey(std::uint32_t code)
    {
        if (code < static_cast<std::uint32_t>(kKeyCount)) {
            keyPressed[code] = false;
            keyState[code] = false;
        } else {
            auto it = extraKeyState.find(code);
            if (it != extraKeyState.end())
                it->second = false;
        }
    }
    // True once per press: tests the latch and consumes it.
    bool KeyPressed(std::uint32_t code)
    {
        if (code == 0 || !KeyLatched(code))
            return false;
        ConsumeKey(code);
        return true;
    }
    // Held state of a key given by SDL scancode.
    bool ScancodeHeld(int scancode) const
    {
        return KeyHeld(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
    }
    bool ScancodePressed(int scancode)
    {
        return KeyPressed(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
    }

    void SetKey(std::uint32_t code, bool down)
    {
        if (code == 0 || code >= static_cast<std::uint32_t>(kKeyCount))
            return;
        keyState[code] = down;
        if (down)
            keyPressed[code] = true;
    }

    // After a frame's update has seen them: the press latches of keys, buttons and stick
    // directions no longer held are dropped, so a press acts once, on the screen where it
    // happened. A press released within the same frame was still seen once.
    void DropReleasedLatches()
    {
        for (int i = 0; i < kKeyCount; ++i)
            if (!keyState[i])
                keyPressed[i] = false;
        for (auto& pad : gamepads) {
            for (int i = 0; i < kGamepadButtons; ++i)
                if (!pad.buttonHeld[i])
                    pad.buttonPressed[i] = false;
            for (int i = 0; i < kGamepadAxisDirections; ++i)
                if (!pad.axisHeld[i])
                    pad.axisPressed[i] = false;
        }
    }
    // Every press latch, held or not: another screen or controller has taken over.
    void ClearPressLatches()
    {
        for (int i = 0; i < kKeyCount; ++i)
            keyPressed[i] = false;
        for (auto& pad : gamepads) {
            for (int i = 0; i < kGamepadButtons; ++i)
                pad.buttonPressed[i] = false;
            for (int i = 0; i < kGamepadAxisDirections; ++i)
                pad.axisPressed[i] = false;
        }
    }

    void ClearInput()
    {
        for (int i = 0; i < kKeyCount; ++i)
            keyState[i] = keyPressed[i] = false;
        extraKeyState.clear();
        for (auto& pad : gamepads)
            pad.ClearFlags();
    }

    // First open gamepad with the button's press latch set has it cleared.
    bool GamepadButtonPressed(int button)
    {
        if (button < 0 || button >= kGamepadButtons)
            return false;
        for (auto& pad : gamepads) {
            if (pad.buttonPressed[button]) {
                pad.buttonPressed[button] = false;
                return true;
            }
        }
        return false;
    }
    // Any open gamepad holds the button, or for a D-pad button the matching left-stick direction.
    bool GamepadButtonHeld(int button) const
    {
        if (button < 0 || button >= kGamepadButtons)
            return false;
        int dir = DpadStickDirection(button);
        for (const auto& pad : gamepads) {
            if (pad.buttonHeld[button])
                return true;
            if (dir >= 0 && pad.axisHeld[dir])
                return true;
        }
        return false;
    }
    // A press of the button or, for a D-pad button, of the matching stick direction.
    bool GamepadDirectionPressed(int button)
    {
        if (button < 0 || button >= kGamepadButtons)
            return false;
        int dir = DpadStickDirection(button);
        for (auto& pad : gamepads) {
            if (pad.buttonPressed[button]) {
                pad.buttonPressed[button] = false;
                if (dir >= 0)
                    pad.axisPressed[dir] = false;
                return true;
            }
            if (dir >= 0 && pad.axisPressed[dir]) {
                pad.axisPressed[dir] = false;
                pad.buttonPressed[button] = false;
                return true;
            }
        }
        return false;
    }

    int FindGamepadSlotFor(int player, const PlayerGamepadChoice& self,
                           const PlayerGamepadChoice& other) const
    {
        return FindGamepadSlot(gamepads, player, self, other);
    }

    std::vector<ConnectedGamepad> ListConnectedGamepads() const
    {
        std::vector<ConnectedGamepad> out;
        auto shownName = [](const GamepadState& p) {
            return p.name.empty() ? std::string("Gamepad") : p.name;
        };
        for (int slot = 0; slot < static_cast<int>(gamepads.size()); ++slot) {
            std::string name = shownName(gamepads[slot]);
            int total = 0, number = 0;
            for (int j = 0; j < static_cast<int>(gamepads.size()); ++j) {
                if (shownName(gamepads[j]) == name) {
                    ++total;
                    if (j <= slot)
                        ++number;
                }
            }
            ConnectedGamepad entry;
            entry.name = name;
            entry.serial = gamepads[slot].serial;
            entry.slot = slot;
            entry.label = total > 1 ? name + " #" + std::to_string(number) : name;
            out.push_back(std::move(entry));
        }
        return out;
    }
};
