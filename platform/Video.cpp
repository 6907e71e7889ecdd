/*
 * Each handle given out is the SDL pointer itself under another type, so it lives exactly as long
 * as its SDL object. Objects are made in the order window, renderer, textures, and a frame runs
 * through RenderClear, RenderTexture and RenderPresent. A null handle is accepted throughout: the
 * call does nothing or yields null, zero or false, except that a null texture in SetRenderTarget
 * selects the window.
 */
#include "platform/Video.h"

#include <SDL.h>
#include <SDL_image.h>

namespace platform {
namespace {

SDL_Window* W(Window* w) { return reinterpret_cast<SDL_Window*>(w); }
SDL_Renderer* R(Renderer* r) { return reinterpret_cast<SDL_Renderer*>(r); }
SDL_Texture* T(Texture* t) { return reinterpret_cast<SDL_Texture*>(t); }
SDL_Surface* S(Surface* s) { return reinterpret_cast<SDL_Surface*>(s); }
const SDL_Surface* S(const Surface* s) { return reinterpret_cast<const SDL_Surface*>(s); }

}  // namespace

std::uint64_t GetTicks() { return SDL_GetTicks64(); }

void Delay(std::uint32_t ms) { SDL_Delay(ms); }

void HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

bool VideoInitialised() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

Window* CreateWindow(const std::string& title, int width, int height, bool fullscreen)
{
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    return reinterpret_cast<Window*>(w);
}

void DestroyWindow(Window* window)
{
    if (window)
        SDL_DestroyWindow(W(window));
}

std::uint32_t GetWindowId(Window* window) { return window ? SDL_GetWindowID(W(window)) : 0; }

void SetWindowFullscreen(Window* window, bool on)
{
    if (window)
        SDL_SetWindowFullscreen(W(window), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool IsWindowFullscreen(Window* window)
{
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this one test
    // recognises the mode that CreateWindow and SetWindowFullscreen select.
    return window && (SDL_GetWindowFlags(W(window)) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GetWindowSize(Window* window, int& width, int& height)
{
    width = height = 0;
    if (window)
        SDL_GetWindowSize(W(window), &width, &height);
}

void SetWindowSize(Window* window, int width, int height)
{
    if (window)
        SDL_SetWindowSize(W(window), width, height);
}

bool SetWindowIconFromBytes(Window* window, const std::string& bytes)
{
    if (!window || bytes.empty())
        return false;
    // The stream reads straight from `bytes` without a copy, which is enough because decoding ends
    // before this call returns.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return false;
    // The 1 makes SDL_image close the stream whether or not decoding succeeds, so no path below
    // may close it again.
    SDL_Surface* icon = IMG_Load_RW(rw, 1);
    if (!icon)
        return false;
    SDL_SetWindowIcon(W(window), icon);
    SDL_FreeSurface(icon);
    return true;
}

Renderer* CreateRenderer(Window* window)
{
    if (!window)
        return nullptr;
    // Index -1 takes the first driver that fits, and flags of 0 leave vsync unrequested, so pacing
    // the frames is up to the caller.
    SDL_Renderer* r = SDL_CreateRenderer(W(window), -1, 0);
    return reinterpret_cast<Renderer*>(r);
}

// Texture handles made with this renderer dangle afterwards, so DestroyTexture has to run before
// this, not after.
void DestroyRenderer(Renderer* renderer)
{
    if (renderer)
        SDL_DestroyRenderer(R(renderer));
}

void SetLogicalSize(Renderer* renderer, int width, int height)
{
    if (renderer)
        SDL_RenderSetLogicalSize(R(renderer), width, height);
}

void GetLogicalSize(Renderer* renderer, int& width, int& height)
{
    width = height = 0;
    if (renderer)
        SDL_RenderGetLogicalSize(R(renderer), &width, &height);
}

void RenderClear(Renderer* renderer)
{
    if (!renderer)
        return;
    // The clear covers the whole target, letterbox bars included, and the draw colour stays black
    // afterwards.
    SDL_SetRenderDrawColor(R(renderer), 0, 0, 0, 255);
    SDL_RenderClear(R(renderer));
}

void RenderTexture(Renderer* renderer, Texture* texture, const Rect* src, const FRect* dst)
{
    if (!renderer || !texture)
        return;
    SDL_Rect s;
    if (src)
        s = {src->x, src->y, src->w, src->h};
    SDL_FRect d;
    if (dst)
        d = {dst->x, dst->y, dst->w, dst->h};
    SDL_RenderCopyF(R(renderer), T(texture), src ? &s : nullptr, dst ? &d : nullptr);
}

void RenderPresent(Renderer* renderer)
{
    if (renderer)
        SDL_RenderPresent(R(renderer));
}

// Call this after drawing and before RenderPresent, since the back buffer's content is undefined
// once presented. `pixels` is left alone when the renderer is null and emptied when the read
// fails; in both cases the size is 0 x 0.
bool ReadPixels(Renderer* renderer, std::vector<std::uint32_t>& pixels, int& width, int& height)
{
    width = height = 0;
    if (!renderer)
        return false;
    // Read the whole output, not the logical viewport.
    SDL_Rect viewport;
    SDL_RenderGetViewport(R(renderer), &viewport);
    // The logical size has to be saved before the reset below, or there would be nothing to
    // restore.
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(R(renderer), &lw, &lh);
    SDL_RenderSetLogicalSize(R(renderer), 0, 0);
    SDL_RenderSetViewport(R(renderer), nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(R(renderer), &w, &h);
    // Rows are packed without padding: an 800 x 600 output needs 480000 elements and a pitch of
    // 3200 bytes.
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    int rc = SDL_RenderReadPixels(R(renderer), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
    // Restored before the result is checked, so a failed read also leaves the letterboxing in
    // place.
    if (lw > 0 && lh > 0)
        SDL_RenderSetLogicalSize(R(renderer), lw, lh);
    if (rc != 0) {
        pixels.clear();
        return false;
    }
    width = w;
    height = h;
    return true;
}

void GetOutputSize(Renderer* renderer, int& width, int& height)
{
    width = height = 0;
    if (renderer)
        SDL_GetRendererOutputSize(R(renderer), &width, &height);
}

void SetRenderTarget(Renderer* renderer, Texture* texture)
{
    if (renderer)
        SDL_SetRenderTarget(R(renderer), T(texture));
}

// SetRenderTarget needs the target access given here; SDL refuses a texture from
// CreateStreamingTexture there.
Texture* CreateTargetTexture(Renderer* renderer, int width, int height)
{
    if (!renderer || width <= 0 || height <= 0)
        return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(R(renderer), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    return reinterpret_cast<Texture*>(t);
}

Texture* CreateStreamingTexture(Renderer* renderer, int width, int height)
{
    if (!renderer || width <= 0 || height <= 0)
        return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(R(renderer), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    return reinterpret_cast<Texture*>(t);
}

void DestroyTexture(Texture* texture)
{
    if (texture)
        SDL_DestroyTexture(T(texture));
}

void SetTextureScaleMode(Texture* texture, ScaleMode mode)
{
    if (texture)
        SDL_SetTextureScaleMode(T(texture),
                                mode == ScaleMode::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void SetTextureBlendMode(Texture* texture, BlendMode mode)
{
    if (texture)
        SDL_SetTextureBlendMode(T(texture),
                                mode == BlendMode::Blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

void SetTextureColorMod(Texture* texture, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Each channel is multiplied by its factor over 255: 255 leaves it unchanged, 128 turns 200
    // into about 100.
    if (texture)
        SDL_SetTextureColorMod(T(texture), r, g, b);
}

void UpdateTexture(Texture* texture, const Rect* rect, const void* pixels, int pitch)
{
    if (!texture || !pixels)
        return;
    SDL_Rect r;
    if (rect)
        r = {rect->x, rect->y, rect->w, rect->h};
    // `pixels` points at the first pixel of the rectangle, not of the full texture.
    SDL_UpdateTexture(T(texture), rect ? &r : nullptr, pixels, pitch);
}

void GetTextureSize(Texture* texture, int& width, int& height)
{
    width = height = 0;
    if (texture)
        SDL_QueryTexture(T(texture), nullptr, nullptr, &width, &height);
}

Surface* CreateSurface(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    return reinterpret_cast<Surface*>(s);
}

void DestroySurface(Surface* surface)
{
    if (surface)
        SDL_FreeSurface(S(surface));
}

std::uint32_t* SurfacePixels(Surface* surface)
{
    // The surface owns this memory, so the pointer dies with DestroySurface. Rows lie SurfacePitch
    // bytes apart: step by pitch / 4 elements rather than by the width.
    return surface ? static_cast<std::uint32_t*>(S(surface)->pixels) : nullptr;
}

int SurfaceWidth(const Surface* surface) { return surface ? S(surface)->w : 0; }
int SurfaceHeight(const Surface* surface) { return surface ? S(surface)->h : 0; }
int SurfacePitch(const Surface* surface) { return surface ? S(surface)->pitch : 0; }

void FillSurface(Surface* surface, std::uint32_t argb)
{
    // The value needs no mapping because CreateSurface uses ARGB8888: 0xFF000000 fills with opaque
    // black.
    if (surface)
        SDL_FillRect(S(surface), nullptr, argb);
}

}  // namespace platform
