#pragma once

#include <string>

// What a controller needs from the front end, without depending on it: the key latches and
// held state (SDL scancodes) and the pending message that the game play screen shows.
// The front end installs its implementation with SetControllerHost.
class ControllerHost {
public:
    virtual ~ControllerHost() = default;

    // The press latch of a key (set on key down, kept until cleared).
    virtual bool KeyPressed(int scancode) = 0;
    virtual void ClearKeyPressed(int scancode) = 0;
    // The key is held down now.
    virtual bool KeyHeld(int scancode) = 0;
    // A text for the next game play screen to show in an information box.
    virtual void SetPendingMessage(const std::string& text) = 0;
};

// Main thread only. Null means no front end: no key is pressed or held, messages are dropped.
ControllerHost* GetControllerHost();
void SetControllerHost(ControllerHost* host);
