#pragma once
// Windows, renderers and streaming textures of the platform layer, and the millisecond clock.
// Thin wrappers over SDL2 that keep SDL types out of the rest of the program. Every texture and
// staging surface is 32-bit ARGB (0xAARRGGBB in a uint32_t).

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Window;    // an SDL window
struct Renderer;  // an SDL renderer (no vsync)
struct Texture;   // an ARGB8888 streaming texture
struct Surface;   // an ARGB8888 staging image

enum class ScaleMode { Nearest, Linear };
enum class BlendMode { None, Blend };

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct FRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Clock.
std::uint64_t GetTicks();  // milliseconds since SDL was initialised
void Delay(std::uint32_t ms);

void HideCursor();
// The video subsystem is up (windows may be made and destroyed).
bool VideoInitialised();

// Windows. Resizable; full screen is the desktop full screen, never a mode switch.
Window* CreateWindow(const std::string& title, int width, int height, bool fullscreen);
void DestroyWindow(Window* window);
std::uint32_t GetWindowId(Window* window);
void SetWindowFullscreen(Window* window, bool on);
bool IsWindowFullscreen(Window* window);
void GetWindowSize(Window* window, int& width, int& height);
void SetWindowSize(Window* window, int width, int height);
// Decodes an image file's bytes as the window icon; false (nothing changed) when they are not
// an image.
bool SetWindowIconFromBytes(Window* window, const std::string& bytes);

// Renderers. Destroying a renderer also destroys every texture made with it.
Renderer* CreateRenderer(Window* window);
void DestroyRenderer(Renderer* renderer);
// Letterboxed logical presentation: the target is w x h, scaled into the window with bars.
void SetLogicalSize(Renderer* renderer, int width, int height);
void GetLogicalSize(Renderer* renderer, int& width, int& height);
void RenderClear(Renderer* renderer);  // opaque black
// `src` null: the whole texture; `dst` null: the whole target.
void RenderTexture(Renderer* renderer, Texture* texture, const Rect* src, const FRect* dst);
void RenderPresent(Renderer* renderer);
// The renderer's output in window pixels (ARGB), for checks and screenshots.
bool ReadPixels(Renderer* renderer, std::vector<std::uint32_t>& pixels, int& width, int& height);

// The renderer's output size in window pixels.
void GetOutputSize(Renderer* renderer, int& width, int& height);
// Rendering goes into `texture` (a target texture) at scale 1; null: back to the window with
// its logical presentation.
void SetRenderTarget(Renderer* renderer, Texture* texture);

// Streaming textures, and target textures the renderer draws into.
Texture* CreateStreamingTexture(Renderer* renderer, int width, int height);
Texture* CreateTargetTexture(Renderer* renderer, int width, int height);
void DestroyTexture(Texture* texture);
void SetTextureScaleMode(Texture* texture, ScaleMode mode);
void SetTextureBlendMode(Texture* texture, BlendMode mode);
void SetTextureColorMod(Texture* texture, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// `rect` null: the whole texture. `pitch` in bytes.
void UpdateTexture(Texture* texture, const Rect* rect, const void* pixels, int pitch);
void GetTextureSize(Texture* texture, int& width, int& height);

// Staging surfaces.
Surface* CreateSurface(int width, int height);
void DestroySurface(Surface* surface);
std::uint32_t* SurfacePixels(Surface* surface);
int SurfaceWidth(const Surface* surface);
int SurfaceHeight(const Surface* surface);
int SurfacePitch(const Surface* surface);  // bytes
void FillSurface(Surface* surface, std::uint32_t argb);

}  // namespace platform
