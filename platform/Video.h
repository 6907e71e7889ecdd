#pragma once
// Windows, renderers and streaming textures of the platform layer, and the millisecond clock.
// Thin wrappers over SDL2 that keep SDL types out of the rest of the program.

#include <cstdint>
#include <string>

namespace platform {

struct Window;    // an SDL window
struct Renderer;  // an SDL renderer (no vsync)
struct Texture;   // an ARGB8888 streaming texture
struct Surface;   // an ARGB8888 staging image

enum class ScaleMode { Nearest, Linear };
enum class BlendMode { None, Blend };

// Clock.
std::uint64_t GetTicks();  // milliseconds since SDL was initialised
void Delay(std::uint32_t ms);

}  // namespace platform
