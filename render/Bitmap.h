#pragma once
// Software drawing into 32-bit bitmaps from palette-indexed sources.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

class Level;
struct Common;

// A palette-indexed picture: one byte per pixel, index 0 transparent.
struct Sprite {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes per row
};

// The line walk shared by every line routine: integer steps from (x1, y1) to (x2, y2), the
// start point excluded, the end point included. plot(x, y) is called for every point.
template <class Plot> inline void WalkLine(int x1, int y1, int x2, int y2, Plot&& plot)
{
    int dx = x2 - x1, dy = y2 - y1;
    int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    int sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    int adx = std::abs(dx), ady = std::abs(dy);
    int x = x1, y = y1;
    if (ady < adx) {
        int err = -(adx >> 1);
        while (x != x2) {
            x += sx;
            err += ady;
            if (err > 0) {
                y += sy;
                err -= adx;
            }
            plot(x, y);
        }
    } else {
        int err = -(ady >> 1);
        while (y != y2) {
            y += sy;
            err += adx;
            if (err > 0) {
                x += sx;
                err -= ady;
            }
            plot(x, y);
        }
    }
}

class Bitmap {
public:
    int width = 0;
    int height = 0;
    int pitch = 0;                      // in pixels
    std::vector<uint32_t> pixels;       // pitch * height, 0xAARRGGBB
    const uint32_t* colours = nullptr;  // 256 entries, not owned
    uint8_t modernMode = 0;
    int animationPhase = 0;
    int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;  // x2, y2 exclusive

    Bitmap() = default;
    Bitmap(int w, int h) { Allocate(w, h); }

    // New pixel array of w x h (pitch = w), clip = whole bitmap. Contents are zero.
    void Allocate(int w, int h);
    void ResetClip()
    {
        clipX1 = 0;
        clipY1 = 0;
        clipX2 = width;
        clipY2 = height;
    }
    void SetClip(int x1, int y1, int x2, int y2);

    uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * pitch; }
    const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * pitch; }
    uint32_t& At(int x, int y) { return Row(y)[x]; }
    uint32_t At(int x, int y) const { return Row(y)[x]; }
    bool InClip(int x, int y) const { return x >= clipX1 && x < clipX2 && y >= clipY1 && y < clipY2; }
    // The colour of a palette index; indices outside 0..255 are clamped.
    uint32_t Colour(int index) const;
    // One pixel in palette colour, only inside the clip rectangle.
    void PutPixel(int x, int y, int colour)
    {
        if (InClip(x, y))
            At(x, y) = Colour(colour);
    }

    void CopyFrom(const Bitmap& other);
    void CopyRect(const Bitmap& source, int x, int y, int w, int h);
    void Clear(int colour);
    void ClearToZero();
    void ClearRows(int first, int count);
    void FillRect(int x, int y, int w, int h, int colour);
    void FillBar(int x, int y, int w, int colour);
    void FillBlock(int x, int y, int w, int h, int colour);
    void DrawBox(int x, int y, int colour, int h, int w);

    void DrawSprite(const Sprite& sprite, int x, int y);
    void DrawFireCone(int shade, const uint8_t* sprite16, int x, int y);
    void DrawSpriteDithered(const Sprite& sprite, int x, int y, int phase);
    void DrawSpriteScaled(const Sprite& sprite, int x, int y, float scale);

    void DrawLine(int x1, int y1, int x2, int y2, int colour);
    // nextRaw() yields the next raw 32-bit output of the generator to draw from.
    template <class NextRaw> void DrawDottedLine(NextRaw&& nextRaw, int x1, int y1, int x2, int y2)
    {
        WalkLine(x1, y1, x2, y2, [&](int x, int y) {
            if (static_cast<uint32_t>(nextRaw()) <= 0x33333333u && InClip(x, y)) {
                int c = (static_cast<uint32_t>(nextRaw()) & 0x80000000u) ? 84 : 83;
                At(x, y) = Colour(c);
            }
        });
    }
    void DrawProgressFrame(int x, int y, int colourA, int colourB, int value, int max, int w, int h,
                           int pattern);

    void DrawLevel(const Level& level, int x, int y);
    void DrawLevelZoomed(const Level& level, int left, int top, float zoom);

    void DrawGraph(std::span<const double> values, int height, int x, int y, int colourUp, int colourDown,
                   bool centred);
    void DrawHeatmap(int x, int y, int cellsW, int cellsH, std::span<const int> cells);
    template <class Heatmap> void DrawHeatmap(int x, int y, const Heatmap& heatmap)
    {
        DrawHeatmap(x, y, heatmap.cellsW, heatmap.cellsH, std::span<const int>(heatmap.cells));
    }
};

// Whether point k of a progress frame with the given dash pattern is skipped.
bool ProgressFrameSkips(int pattern, int k);

// The colour a level position shows in this bitmap's mode (true colour with its ramp in modern
// mode where the level has one, else the palette colour of the level index).
uint32_t LevelColour(const Bitmap& bitmap, const Level& level, int x, int y);

// Level picture sampled every stepX, stepY pixels from (stepX/2, stepY/2).
void DrawLevelPreview(Bitmap& bitmap, const Level& level, int x, int y, int stepX, int stepY);

// Box-filter downscale of 32-bit pixels; alpha of the result is 255.
void DownscaleBoxFilter(const uint32_t* source, int w, int h, int pitch, uint32_t* target, int tw, int th,
                        int targetPitch);

// Capital letters A..Z from the TC's text sprites; every byte advances x by 4.
void DrawSmallText(Bitmap& bitmap, const Common& common, std::string_view text, int x, int y);

// A line in the rope colours of the TC, cycling one colour per point.
void DrawRopeLine(Bitmap& bitmap, const Common& common, int x1, int y1, int x2, int y2);

// Drawing that depends on the level under the bitmap; (offsetX, offsetY) is the level position of
// the bitmap's (0, 0).
struct LevelView {
    const Common* common = nullptr;
    const Level* level = nullptr;
    const uint32_t* colours = nullptr;
    int offsetX = 0;
    int offsetY = 0;
    bool modern = false;
    int animationPhase = 0;

    void DrawSpriteInBackground(Bitmap& bitmap, const uint8_t* sprite, int x, int y, int pitch, int h) const;
    void DrawShadow(Bitmap& bitmap, const uint8_t* sprite, int x, int y, int pitch, int h) const;
    void DrawLineInBackground(Bitmap& bitmap, int x1, int y1, int x2, int y2) const;
    // The shadow of one pixel at bitmap position (x, y), by the shadow rule.
    void ShadowPixel(Bitmap& bitmap, int x, int y) const;
};
