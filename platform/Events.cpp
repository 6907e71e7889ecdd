/*
 * Feeds the program from two sources in turn: a queue of injected events, then SDL's own queue,
 * whose events are turned into plain records. Injected events skip the translation and come out in
 * the order they were pushed, even when SDL is not running. The injected queue has no lock, so
 * pushing, polling and clearing must not overlap between threads.
 */
#include "platform/Events.h"

#include <SDL.h>

#include <cstring>
#include <deque>

namespace platform {
namespace {

// Built on first use, so it is ready even for a push during static initialisation.
std::deque<Event>& Pushed()
{
    static std::deque<Event> queue;
    return queue;
}

// Fills `out` from an SDL event; false for events the program does not use.
bool Translate(const SDL_Event& e, Event& out)
{
    // Clears what an earlier event left, so fields the new type does not set hold their defaults.
    out = Event{};
    switch (e.type) {
    case SDL_QUIT: out.type = EventType::Quit; return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        out.windowId = e.key.windowID;
        out.scancode = static_cast<int>(e.key.keysym.scancode);
        out.mod = static_cast<std::uint16_t>(e.key.keysym.mod);
        out.repeat = e.key.repeat != 0;
        return true;
    case SDL_TEXTINPUT:
        out.type = EventType::TextInput;
        out.windowId = e.text.windowID;
        // Cut to the buffer, always terminated.
        {
            // At most 31 bytes of the 32 are copied, which leaves room for the NUL.
            std::size_t n = strnlen(e.text.text, sizeof(out.text) - 1);
            std::memcpy(out.text, e.text.text, n);
            out.text[n] = '\0';
        }
        return true;
    case SDL_WINDOWEVENT:
        out.windowId = e.window.windowID;
        // SDL sends this for size changes made by the program too; SDL_WINDOWEVENT_RESIZED covers
        // outside ones only and ends up as WindowOther.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            out.type = EventType::WindowResized;
            out.width = e.window.data1;
            out.height = e.window.data2;
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            out.type = EventType::WindowClose;
        } else {
            out.type = EventType::WindowOther;
        }
        return true;
    case SDL_CONTROLLERDEVICEADDED: {
        // SDL2 gives a device index here; the rest of the program works with instance ids.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
        // Negative when the index is no longer valid, as after a quick unplug.
        if (id < 0)
            return false;
        out.type = EventType::GamepadAdded;
        out.which = id;
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        out.type = EventType::GamepadRemoved;
        // Already an instance id, unlike in the added event.
        out.which = e.cdevice.which;
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        out.type =
            e.type == SDL_CONTROLLERBUTTONDOWN ? EventType::GamepadButtonDown : EventType::GamepadButtonUp;
        out.which = e.cbutton.which;
        out.button = e.cbutton.button;
        return true;
    case SDL_CONTROLLERAXISMOTION:
        out.type = EventType::GamepadAxis;
        out.which = e.caxis.which;
        out.axis = e.caxis.axis;
        out.value = e.caxis.value;
        return true;
    default: return false;
    }
}

}  // namespace

bool PollEvent(Event& event)
{
    auto& queue = Pushed();
    if (!queue.empty()) {
        event = queue.front();
        queue.pop_front();
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    SDL_Event e;
    // Skips unused events, so a false result means SDL's queue is drained.
    while (SDL_PollEvent(&e)) {
        if (Translate(e, event))
            return true;
    }
    return false;
}

void PushEvent(const Event& event) { Pushed().push_back(event); }

void ClearPushedEvents() { Pushed().clear(); }

void StartTextInput()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StartTextInput();
}

void StopTextInput()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StopTextInput();
}

}  // namespace platform
