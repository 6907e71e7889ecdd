#include "platform/Video.h"

#include <SDL.h>

namespace platform {

std::uint64_t GetTicks() { return SDL_GetTicks64(); }

void Delay(std::uint32_t ms) { SDL_Delay(ms); }

}  // namespace platform
