#pragma once
// Process-wide platform services on SDL2: start-up and shut-down of video and gamepads, the
// program's base and preference folders, and the fatal message box.
#include <string>

namespace platform {

// SDL_Init of the video and game-controller subsystems; false (see LastError) when it fails.
bool InitSystem();
void QuitSystem();
std::string LastError();

// The executable's folder with a trailing "/", or the empty text when unknown.
std::string GetBasePath();
// The per-user writable folder for `organisation`/`application`, created by SDL; the empty
// text when the platform has none.
std::string GetPrefPath(const std::string& organisation, const std::string& application);

// The text on standard error ("caption: text"), then a warning box without an owner window;
// the box is left out when SDL_VIDEODRIVER selects a driver without a display (dummy, offscreen).
void ShowFatalMessage(const std::string& caption, const std::string& text);

}  // namespace platform
