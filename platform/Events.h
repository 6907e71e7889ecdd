#pragma once
// Events of the platform layer: SDL events translated into one plain record, so that the
// screens and the application loop never see SDL types.

#include <cstdint>

namespace platform {

enum class EventType : std::uint8_t {
    None,
    Quit,
    KeyDown,
    KeyUp,
    TextInput,
    WindowResized,   // window size changed (by the user or the platform)
    WindowClose,     // a request to close one window (its close button, the window manager's key)
    WindowOther,     // any other window event (shown, focus, ...)
    GamepadAdded,    // `which` is the joystick instance id of the newly available device
    GamepadRemoved,  // `which` is the joystick instance id
    GamepadButtonDown,
    GamepadButtonUp,
    GamepadAxis,
};

// Modifier bits (same values as the SDL key modifiers).
enum KeyMod : std::uint16_t {
    KeyModNone = 0x0000,
    KeyModLShift = 0x0001,
    KeyModRShift = 0x0002,
    KeyModLCtrl = 0x0040,
    KeyModRCtrl = 0x0080,
    KeyModLAlt = 0x0100,
    KeyModRAlt = 0x0200,
    KeyModShift = KeyModLShift | KeyModRShift,
    KeyModCtrl = KeyModLCtrl | KeyModRCtrl,
    KeyModAlt = KeyModLAlt | KeyModRAlt,
};

// A few scancodes the front end tests by number (USB HID usage ids, as SDL numbers them).
enum Scancode : int {
    ScancodeReturn = 40,
    ScancodeEscape = 41,
    ScancodeBackspace = 42,
    ScancodeF4 = 61,
    ScancodeF10 = 67,
    ScancodeF11 = 68,
    ScancodeKeypadEnter = 88,
    ScancodeLCtrl = 224,
    ScancodeLAlt = 226,
    ScancodeRCtrl = 228,
    ScancodeRAlt = 230,
};

// Gamepad buttons in SDL order (positional face buttons).
enum GamepadButton : int {
    GamepadButtonSouth = 0,
    GamepadButtonEast = 1,
    GamepadButtonWest = 2,
    GamepadButtonNorth = 3,
    GamepadButtonBack = 4,
    GamepadButtonGuide = 5,
    GamepadButtonStart = 6,
    GamepadButtonLeftStick = 7,
    GamepadButtonRightStick = 8,
    GamepadButtonLeftShoulder = 9,
    GamepadButtonRightShoulder = 10,
    GamepadButtonDpadUp = 11,
    GamepadButtonDpadDown = 12,
    GamepadButtonDpadLeft = 13,
    GamepadButtonDpadRight = 14,
    GamepadButtonCount = 26,  // the full range a binding may name; SDL2 delivers 0..20
};

enum GamepadAxis : int {
    GamepadAxisLeftX = 0,
    GamepadAxisLeftY = 1,
    GamepadAxisRightX = 2,
    GamepadAxisRightY = 3,
    GamepadAxisLeftTrigger = 4,
    GamepadAxisRightTrigger = 5,
    GamepadAxisCount = 6,
};

struct Event {
    EventType type = EventType::None;
    std::uint32_t windowId = 0;  // window events and key/text events: the window they belong to
    // Keys.
    int scancode = 0;
    std::uint16_t mod = 0;  // KeyMod bits held when the event happened
    bool repeat = false;
    // Gamepads: joystick instance id, button or axis, axis value (-32768..32767).
    int which = 0;
    int button = 0;
    int axis = 0;
    int value = 0;
    // Window size (WindowResized).
    int width = 0;
    int height = 0;
    // Text input: UTF-8, NUL-terminated.
    char text[32] = {};
};

// Takes the next event: synthetic events queued by PushEvent first, then SDL's queue.
// Returns false when none is pending.
bool PollEvent(Event& event);

// Queues a synthetic event (tests and screens that inject input).
void PushEvent(const Event& event);

// Drops every queued synthetic event.
void ClearPushedEvents();

// Text input on the main window (the text-entry box switches it on while it shows).
void StartTextInput();
void StopTextInput();

// Helpers that build events.
inline Event MakeKeyEvent(bool down, int scancode, std::uint16_t mod = 0, bool repeat = false,
                          std::uint32_t windowId = 0)
{
    Event e;
    e.type = down ? EventType::KeyDown : EventType::KeyUp;
    e.scancode = scancode;
    e.mod = mod;
    e.repeat = repeat;
    e.windowId = windowId;
    return e;
}

}  // namespace platform
