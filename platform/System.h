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

// A warning box without an owner window, and the same text on standard error (there may be no
// display to show the box on).
void ShowFatalMessage(const std::string& caption, const std::string& text);

} // namespace platform
