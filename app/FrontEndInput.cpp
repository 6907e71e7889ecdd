// Keyboard and gamepad input of the application object.
#include "app/FrontEnd.h"

#include "config/Settings.h"
#include "control/Controller.h"
#include "platform/Gamepad.h"

// Turns platform events into key state, controller calls and window actions. Each pump starts an
// empty list of typed scancodes and drains the queue through ProcessEvent. Keys go into the key
// state and, if there is a controller, on to it; pad events update the pad's held and pressed
// flags, then pass through the players' bindings. Pads sit in a vector whose slots shift when one
// is removed, so events name a pad by instance id and the slot is looked up anew.
void AppFrontEnd::PumpEvents(Controller* controller)
{
    typedScancodeCount = 0;
    platform::Event event;
    while (platform::PollEvent(event))
        ProcessEvent(event, controller);
}

// The controller may be null: key and pad state is still kept, and only the forwarding is left
// out.
void AppFrontEnd::ProcessEvent(const platform::Event& event, Controller* controller)
{
    using platform::EventType;
    switch (event.type) {
    case EventType::WindowResized: RecreateWindowTextures(event.windowId); break;
    case EventType::KeyDown: {
        AddTypedScancode(event.scancode);
        int code = ScancodeToKey(event.scancode);
        if (code != 0) {
            SetKey(static_cast<std::uint32_t>(code), true);
            // Auto-repeat sets the key again above but is not forwarded, so the controller gets
            // one down call for a held key.
            if (controller && !event.repeat)
                controller->OnKey(code, true);
        }
        // The shortcuts test the raw scancode, after normal handling, so they do not depend on the
        // key having a code.
        if (event.scancode == platform::ScancodeF11) {
            ToggleFullscreenOf(event.windowId);
        } else if (event.scancode == platform::ScancodeF10) {
            SetModernColors(!screen320->modern);
        } else if (event.scancode == platform::ScancodeF4 && (event.mod & platform::KeyModAlt) != 0) {
            running = false;
        }
        break;
    }
    case EventType::Quit: running = false; break;
    case EventType::WindowClose:
        if (!CloseWindowOf(event.windowId))
            running = false;
        break;
    case EventType::KeyUp: {
        int code = ScancodeToKey(event.scancode);
        if (code != 0) {
            keyState[code] = false;
            if (controller)
                controller->OnKey(code, false);
        }
        break;
    }
    case EventType::GamepadAxis: {
        int slot = GamepadSlotById(event.which);
        if (slot < 0 || event.axis < 0 || event.axis >= platform::GamepadAxisCount)
            break;
        GamepadState& pad = gamepads[static_cast<std::size_t>(slot)];
        // An axis acts as two buttons: half 2a is the positive side and 2a+1 the negative, so axis
        // 1 uses entries 2 and 3. A half is dispatched only when it crosses the threshold, so a
        // stick held still sends nothing more.
        int a = event.axis;
        bool pos = event.value > kGamepadAxisThreshold;
        if (pos != pad.axisHeld[2 * a]) {
            pad.axisHeld[2 * a] = pos;
            if (pos)
                pad.axisPressed[2 * a] = true;
            DispatchGamepadControl(slot, static_cast<std::uint32_t>(kGamepadAxisCodeBase + 2 * a), pos,
                                   controller);
        }
        // The pad may have been removed by a controller callback; look it up again.
        slot = GamepadSlotById(event.which);
        if (slot < 0)
            break;
        GamepadState& pad2 = gamepads[static_cast<std::size_t>(slot)];
        // One event can change both halves. Swinging from positive to negative releases the first
        // half and then presses this one; swinging back presses the positive half before this one
        // is released.
        bool neg = event.value < -kGamepadAxisThreshold;
        if (neg != pad2.axisHeld[2 * a + 1]) {
            pad2.axisHeld[2 * a + 1] = neg;
            if (neg)
                pad2.axisPressed[2 * a + 1] = true;
            DispatchGamepadControl(slot, static_cast<std::uint32_t>(kGamepadAxisCodeBase + 2 * a + 1), neg,
                                   controller);
        }
        break;
    }
    case EventType::GamepadButtonDown:
    case EventType::GamepadButtonUp: {
        int slot = GamepadSlotById(event.which);
        if (slot < 0 || event.button < 0 || event.button >= kGamepadButtons)
            break;
        bool down = event.type == EventType::GamepadButtonDown;
        GamepadState& pad = gamepads[static_cast<std::size_t>(slot)];
        // The held flag follows the button, while the pressed flag is only set here and survives
        // the release, so a short tap is not lost.
        pad.buttonHeld[event.button] = down;
        if (down)
            pad.buttonPressed[event.button] = true;
        DispatchGamepadControl(slot, static_cast<std::uint32_t>(event.button), down, controller);
        break;
    }
    case EventType::GamepadAdded:
        // Pads present at start-up are announced too; those are already open.
        if (gamepads.size() < static_cast<std::size_t>(kMaxHotplugGamepads) &&
            GamepadSlotById(event.which) < 0)
            OpenGamepadById(event.which);
        break;
    case EventType::GamepadRemoved: {
        int slot = GamepadSlotById(event.which);
        if (slot >= 0) {
            // The handle is closed before its entry goes. Later pads move down one slot: with
            // three pads, removing slot 0 brings the third to slot 1, where its controls begin to
            // be dispatched.
            platform::CloseGamepad(gamepads[static_cast<std::size_t>(slot)].handle);
            gamepads.erase(gamepads.begin() + slot);
        }
        break;
    }
    default: break;
    }
}

// Sends a pad control to the controller as the keys of each player bound to that pad. Only the
// first two slots are heard. A press of Start becomes Escape before any binding is looked at, so
// it works without settings or a controller.
void AppFrontEnd::DispatchGamepadControl(int slot, std::uint32_t code, bool down, Controller* controller)
{
    if (slot < 0 || slot > 1)
        return;
    if (code == static_cast<std::uint32_t>(platform::GamepadButtonStart) && down) {
        SetKey(kEscapeKey, true);
        if (controller)
            controller->OnKey(kEscapeKey, true);
        return;
    }
    if (!controller || !settings)
        return;
    for (int p = 0; p < 2; ++p) {
        const auto& ws = settings->worms[static_cast<std::size_t>(p)];
        if (!ws || ws->inputDevice == 0 || FindPlayerGamepad(p) != slot)
            continue;
        for (int c = 0; c < kGamepadControlCount; ++c) {
            // The search goes on after a match, since one button may be bound to several controls
            // and each must get the change.
            if (ws->gamepadControls[static_cast<std::size_t>(c)] == code)
                controller->OnKey(static_cast<int>(GamepadKey(p, c)), down);
        }
    }
}

// Both players' choices go into the search, the asked player's first. The result is -1 without
// settings or for a player other than 0 and 1.
int AppFrontEnd::FindPlayerGamepad(int player) const
{
    if (!settings || (player != 0 && player != 1))
        return -1;
    auto choice = [this](int p) {
        PlayerGamepadChoice c;
        const auto& ws = settings->worms[static_cast<std::size_t>(p)];
        if (ws) {
            c.usesGamepad = ws->inputDevice != 0;
            c.name = ws->gamepadName;
            c.serial = ws->gamepadSerial;
        }
        return c;
    };
    return FindGamepadSlot(gamepads, player, choice(player), choice(1 - player));
}

void AppFrontEnd::ReleasePlayerKeys(int control)
{
    if (!settings || control < 0 || control >= kGamepadControlCount)
        return;
    for (const auto& ws : settings->worms) {
        if (!ws)
            continue;
        std::uint32_t code = ws->controlsEx[static_cast<std::size_t>(control)];
        // Codes from kKeyCount up do not fit the ordinary key table and are kept in extraKeyState,
        // so they are cleared there.
        if (code < static_cast<std::uint32_t>(kKeyCount))
            ConsumeKey(code);
        else
            extraKeyState[code] = false;
    }
}

// True when any keyboard worm holds the control. Worms set to a gamepad are passed over, so their
// leftover key bindings have no effect, and code 0 counts as unbound.
bool AppFrontEnd::ControlHeld(int control)
{
    if (!settings || control < 0 || control >= kGamepadControlCount)
        return false;
    for (const auto& ws : settings->worms) {
        if (!ws || ws->inputDevice != 0)
            continue;
        std::uint32_t code = ws->controlsEx[static_cast<std::size_t>(control)];
        if (code != 0 && KeyHeld(code))
            return true;
    }
    return false;
}

// The same search as ControlHeld, with KeyPressed as the test.
bool AppFrontEnd::ControlPressed(int control)
{
    if (!settings || control < 0 || control >= kGamepadControlCount)
        return false;
    for (const auto& ws : settings->worms) {
        if (!ws || ws->inputDevice != 0)
            continue;
        std::uint32_t code = ws->controlsEx[static_cast<std::size_t>(control)];
        if (code != 0 && KeyPressed(code))
            return true;
    }
    return false;
}

// The slot returned holds only until the pad list changes; -1 means the pad is not open.
int AppFrontEnd::GamepadSlotById(int instanceId) const
{
    for (std::size_t i = 0; i < gamepads.size(); ++i)
        if (gamepads[i].instanceId == instanceId)
            return static_cast<int>(i);
    return -1;
}

void AppFrontEnd::OpenGamepadById(int instanceId)
{
    // A pad that is already open is left alone, as a second entry would make the lookup by id
    // ambiguous.
    if (GamepadSlotById(instanceId) >= 0)
        return;
    platform::OpenedGamepad opened;
    if (!platform::OpenGamepad(instanceId, opened))
        return;
    GamepadState pad;
    pad.handle = opened.handle;
    pad.instanceId = opened.instanceId;
    pad.name = opened.name;
    pad.serial = opened.serial;
    gamepads.push_back(std::move(pad));
}

void AppFrontEnd::CloseAllGamepads()
{
    for (auto& pad : gamepads)
        platform::CloseGamepad(pad.handle);
    gamepads.clear();
}
