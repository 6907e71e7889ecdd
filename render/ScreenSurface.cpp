/*
 * Keeps the bitmap's size and its table of packed 32-bit colours in step with the requested size
 * and the working palette.
 */
#include "render/ScreenSurface.h"

#include "tc/Common.h"

void ScreenSurface::Clear() { bitmap.Clear(0); }

void ScreenSurface::Resize(int width, int height)
{
    requestedWidth = width;
    requestedHeight = height;
    // Memory is replaced only when size or pitch differ, so repeating a size keeps the pixels.
    if (bitmap.pixels.empty() || bitmap.width != width || bitmap.height != height || bitmap.pitch != width)
        bitmap.Allocate(width, height);
    bitmap.ResetClip();
    bitmap.colours = palette32;
}

void ScreenSurface::LoadPalettes(const Common& common)
{
    classicPalette = common.classicPalette;
    modernPalette = common.modernPalette;
    palette = SourcePalette();
    UpdatePalette();
}

void ScreenSurface::UpdatePalette()
{
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette[i];
        // Alpha is opaque; r 1, g 2, b 3 packs to 0xFF010203.
        palette32[i] = 0xFF000000u | static_cast<uint32_t>(e.r) << 16 | static_cast<uint32_t>(e.g) << 8 | e.b;
    }
    bitmap.modernMode = modern ? 1 : 0;
}
