#include "platform/System.h"

#include <SDL.h>
#include <cstdio>

namespace platform {

bool InitSystem()
{
	return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0;
}

void QuitSystem()
{
	SDL_Quit();
}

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

} // namespace

std::string GetBasePath()
{
	return TakeSdlText(SDL_GetBasePath());
}

std::string GetPrefPath(const std::string& organisation, const std::string& application)
{
	return TakeSdlText(SDL_GetPrefPath(organisation.c_str(), application.c_str()));
}

void ShowFatalMessage(const std::string& caption, const std::string& text)
{
	std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
	std::fflush(stderr);
	SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption.c_str(), text.c_str(), nullptr);
}

} // namespace platform
