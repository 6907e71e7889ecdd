#pragma once
// One screen: a bitmap with its working palette, the two source palettes and a fade level.
#include <cstdint>

#include "render/Bitmap.h"
#include "tc/Palette.h"

struct Common;

class ScreenSurface : public SourcePalettes {
public:
    Bitmap bitmap;    // colours point at palette32, modernMode copies modern
    Palette palette;  // working palette
    uint32_t palette32[256] = {};
    bool modern = false;
    int fade = 0;  // 0 black .. 32 full brightness, applied when presenting
    int requestedWidth = 320;
    int requestedHeight = 200;
    bool spectatorActive = false;

    // Spectator level layer.
    Bitmap* levelPicture = nullptr;
    int levelPictureWidth = 0, levelPictureHeight = 0;
    int levelTextureWidth = 0, levelTextureHeight = 0;
    int levelDestX = 0, levelDestY = 0, levelDestWidth = 0, levelDestHeight = 0;

    bool fullUpload = true;
    int dirtyRangeCount = 0;
    int dirtyRowStart[3] = {};
    int dirtyRowCount[3] = {};

    ScreenSurface() { bitmap.colours = palette32; }
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    int Width() const { return bitmap.width; }
    int Height() const { return bitmap.height; }

    void Clear();
    void Resize(int width, int height);
    void LoadPalettes(const Common& common);
    void UpdatePalette();
    // Working palette = the source palette that modern selects.
    const Palette& SourcePalette() const { return modern ? modernPalette : classicPalette; }
};
