/*
 * Looks up and opens controllers by instance id. SDL's own calls take device indices, which shift
 * as devices come and go, so each lookup walks the current list anew. The opened handle belongs to
 * the caller, who hands it to CloseGamepad.
 */
#include "platform/Gamepad.h"

#include <SDL.h>

namespace platform {

// With "0", SDL reports face buttons by position, not by printed label.
void SetGamepadHints() { SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0"); }

void EnableGamepadEvents()
{
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_GameControllerEventState(SDL_ENABLE);
}

std::vector<int> ConnectedGamepadIds()
{
    std::vector<int> ids;
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return ids;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id >= 0)
            ids.push_back(id);
    }
    return ids;
}

bool OpenGamepad(int instanceId, OpenedGamepad& out)
{
    // On failure the caller is left with a null handle and id -1.
    out = OpenedGamepad{};
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return false;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != instanceId || !SDL_IsGameController(i))
            continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad)
            return false;
        out.handle = pad;
        out.instanceId = instanceId;
        // SDL may return null here, which a std::string cannot be assigned from.
        if (const char* name = SDL_GameControllerName(pad))
            out.name = name;
        if (const char* serial = SDL_GameControllerGetSerial(pad))
            out.serial = serial;
        return true;
    }
    return false;
}

void CloseGamepad(void* handle)
{
    if (handle)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(handle));
}

}  // namespace platform
