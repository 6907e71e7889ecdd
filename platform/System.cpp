#include "platform/System.h"

#include <SDL.h>
#include <cstdio>

namespace platform {

bool InitSystem() { return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0; }

void QuitSystem() { SDL_Quit(); }

std::string LastError()
{
    const char* e = SDL_GetError();
    return e ? e : "";
}

namespace {

// Takes over a text that SDL allocated.
std::string TakeSdlText(char* text)
{
    if (!text)
        return {};
    std::string s = text;
    SDL_free(text);
    return s;
}

}  // namespace

std::string GetBasePath() { return TakeSdlText(SDL_GetBasePath()); }

std::string GetPrefPath(const std::string& organisation, const std::string& application)
{
    return TakeSdlText(SDL_GetPrefPath(organisation.c_str(), application.c_str()));
}

namespace {

// With a video driver chosen to have no display, there is nowhere to show a box.
bool HeadlessVideo()
{
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver && (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0);
}

}  // namespace

void ShowFatalMessage(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (!HeadlessVideo())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption.c_str(), text.c_str(), nullptr);
}

}  // namespace platform
