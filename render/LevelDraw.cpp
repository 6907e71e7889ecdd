// Level pictures and drawing that depends on the level or the TC.
#include <algorithm>

#include "game/Level.h"
#include "render/Bitmap.h"
#include "render/Sprites.h"
#include "tc/Common.h"

namespace {

// The true colour of level pixel idx with its ramp applied; false when the pixel has none.
bool TrueColourAt(const Level& level, size_t idx, int phase, uint32_t& out)
{
    // Both arrays must reach idx and the pixel must be flagged valid; otherwise out stays unset
    // and the caller has to use the palette.
    if (level.displayData.size() <= idx || level.displayValid.size() <= idx || !level.displayValid[idx])
        return false;
    uint32_t value = level.displayData[idx];
    if (idx < level.animData.size()) {
        unsigned a = level.animData[idx];
        // Ramp numbers count from 1. Zero, or a number past the last ramp, leaves the stored value
        // as a plain colour.
        if (a >= 1 && a <= level.argbRamps.size()) {
            const ArgbRamp& ramp = level.argbRamps[a - 1];
            if (!ramp.colors.empty()) {
                // The ramp moves one colour every 2^shift phases. Parameters above 31 become 0,
                // since shifting an int by its full width or more is undefined.
                int shift = ramp.rampParam > 31 ? 0 : ramp.rampParam;
                // For a ramp pixel the stored value is an offset into the ramp, not a colour.
                // Phase 8, shift 2 and value 3 give step 5, which in a ramp of 4 picks colour 1.
                uint32_t step = static_cast<uint32_t>(phase >> shift) + value;
                out = ramp.colors[step % ramp.colors.size()];
                return true;
            }
        }
    }
    out = value;
    return true;
}

// The mask keeps the index within 256 entries; without a table the result is 0.
uint32_t PaletteColour(const uint32_t* colours, int index) { return colours ? colours[index & 0xFF] : 0; }

uint32_t ColourAt(const Level& level, size_t idx, bool modern, int phase, const uint32_t* colours)
{
    uint32_t c;
    if (modern && TrueColourAt(level, idx, phase, c))
        return c;
    // data is indexed unchecked, so callers must make sure that idx lies inside the level.
    return PaletteColour(colours, level.data[idx]);
}

// Lets the level drawing decide once per call, so a level without true colours skips the test for
// each pixel.
bool HasTrueColour(const Level& level) { return !level.displayData.empty() && !level.displayValid.empty(); }

}  // namespace

uint32_t LevelColour(const Bitmap& bitmap, const Level& level, int x, int y)
{
    // x and y are not checked here; DrawLevelPreview tests both before it calls.
    size_t idx = static_cast<size_t>(x) + static_cast<size_t>(y) * level.width;
    return ColourAt(level, idx, bitmap.modernMode == 1, bitmap.animationPhase, bitmap.colours);
}

void Bitmap::DrawLevel(const Level& level, int x, int y)
{
    int sx = std::max(0, clipX1 - x), sy = std::max(0, clipY1 - y);
    int ex = std::min(level.width, clipX2 - x), ey = std::min(level.height, clipY2 - y);
    // The rows are read through raw pointers, so data must hold the full width * height.
    if (sx >= ex || sy >= ey || level.data.size() < static_cast<size_t>(level.width) * level.height)
        return;
    bool modern = modernMode == 1 && HasTrueColour(level);
    for (int r = sy; r < ey; ++r) {
        size_t base = static_cast<size_t>(r) * level.width;
        const uint8_t* src = level.data.data() + base;
        uint32_t* dst = Row(y + r) + x;
        if (!modern) {
            for (int c = sx; c < ex; ++c)
                dst[c] = PaletteColour(colours, src[c]);
        } else {
            for (int c = sx; c < ex; ++c)
                dst[c] = ColourAt(level, base + c, true, animationPhase, colours);
        }
    }
}

void Bitmap::DrawLevelZoomed(const Level& level, int left, int top, float zoom)
{
    // The comparison also rejects a NaN zoom. The clip rectangle is not used: the loops run over
    // the whole bitmap.
    if (!(zoom > 0.0f) || level.data.size() < static_cast<size_t>(level.width) * level.height)
        return;
    bool modern = modernMode == 1 && HasTrueColour(level);
    for (int i = 0; i < height; ++i) {
        // At zoom 2 each level row fills two bitmap rows, so rows 4 and 5 both show top + 2.
        // Bitmap pixels that fall outside the level keep what they had.
        int ly = top + static_cast<int>(static_cast<float>(i) / zoom);
        if (ly < 0 || ly >= level.height)
            continue;
        uint32_t* dst = Row(i);
        for (int j = 0; j < width; ++j) {
            int lx = left + static_cast<int>(static_cast<float>(j) / zoom);
            if (lx < 0 || lx >= level.width)
                continue;
            dst[j] = ColourAt(level, static_cast<size_t>(lx) + static_cast<size_t>(ly) * level.width, modern,
                              animationPhase, colours);
        }
    }
}

void DrawLevelPreview(Bitmap& bitmap, const Level& level, int x, int y, int stepX, int stepY)
{
    if (stepX <= 0 || stepY <= 0 || level.data.size() < static_cast<size_t>(level.width) * level.height)
        return;
    // The count is rounded, so the last sample can fall outside the level: width 6 with step 4
    // gives two columns, sampled at 2 and 6, and the tests below drop the second.
    int w = (level.width + stepX / 2) / stepX;
    int h = (level.height + stepY / 2) / stepY;
    for (int i = 0; i < h; ++i) {
        int ty = y + i;
        int ly = stepY / 2 + i * stepY;
        if (ty < bitmap.clipY1 || ty >= bitmap.clipY2 || ly >= level.height)
            continue;
        for (int j = 0; j < w; ++j) {
            int tx = x + j;
            int lx = stepX / 2 + j * stepX;
            if (tx < bitmap.clipX1 || tx >= bitmap.clipX2 || lx >= level.width)
                continue;
            bitmap.At(tx, ty) = LevelColour(bitmap, level, lx, ly);
        }
    }
}

void DrawSmallText(Bitmap& bitmap, const Common& common, std::string_view text, int x, int y)
{
    for (char ch : text) {
        if (ch >= 'A' && ch <= 'Z')
            bitmap.DrawSprite(SpriteOf(common.textSprites, ch - 'A'), x, y);
        // Also done for bytes that draw nothing, so a space or digit leaves a gap of one letter.
        x += 4;
    }
}

void DrawRopeLine(Bitmap& bitmap, const Common& common, int x1, int y1, int x2, int y2)
{
    int begin = common.C(Constant::NRColourBegin);
    int end = common.C(Constant::NRColourEnd);
    // The first point takes begin + 1, and end itself is not used: with begin 10 and end 13 the
    // points run 11, 12, 10, 11.
    int colour = begin + 1;
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (colour >= end)
            colour = begin;
        if (bitmap.InClip(x, y))
            bitmap.At(x, y) = bitmap.Colour(colour);
        // Counted for clipped points too, so the colours do not slide along the rope when part of
        // it is outside the clip.
        ++colour;
    });
}

void LevelView::DrawSpriteInBackground(Bitmap& bitmap, const uint8_t* sprite, int x, int y, int pitch,
                                       int h) const
{
    if (!sprite || !level || pitch <= 0)
        return;
    int r0 = std::max(0, bitmap.clipY1 - y), r1 = std::min(h, bitmap.clipY2 - y);
    // pitch serves as the sprite's width as well, so every byte of a row is a pixel.
    int c0 = std::max(0, bitmap.clipX1 - x), c1 = std::min(pitch, bitmap.clipX2 - x);
    for (int r = r0; r < r1; ++r) {
        int ty = y + r;
        for (int c = c0; c < c1; ++c) {
            int tx = x + c;
            uint8_t s = sprite[r * pitch + c];
            if (!s)
                continue;
            int lx = tx + offsetX, ly = ty + offsetY;
            if (!level->Inside(lx, ly))
                continue;
            uint8_t under = level->Pixel(lx, ly);
            // The sprite shows only where the level's index is 160 to 167, so other level pixels
            // appear to stand in front of it. Its colours come from the view's table, not the
            // bitmap's.
            if (under >= 160 && under <= 167)
                bitmap.At(tx, ty) = PaletteColour(colours, s);
        }
    }
}

void LevelView::ShadowPixel(Bitmap& bitmap, int x, int y) const
{
    if (!level || !bitmap.InClip(x, y))
        return;
    int lx = x + offsetX, ly = y + offsetY;
    // Inside must be tested first, as the material lookup needs a position in the level.
    if (!level->Inside(lx, ly) || !(level->Mat(lx, ly) & MaterialSeeShadow))
        return;
    size_t idx = static_cast<size_t>(lx) + static_cast<size_t>(ly) * level->width;
    uint32_t c;
    if (modern && TrueColourAt(*level, idx, animationPhase, c)) {
        // Halves each channel; the mask removes the bit shifted in from the channel above. FF8040
        // becomes 7F4020, with alpha set to full.
        c = ((c >> 1) & 0x7F7F7Fu) | 0xFF000000u;
    } else {
        // The shadow colour lies four indices higher. 252 to 255 stay as they are, because adding
        // 4 would wrap them to 0 to 3 in PaletteColour.
        int index = level->data[idx];
        c = PaletteColour(colours, index >= 252 ? index : index + 4);
    }
    // A colour of 0, as a missing table gives, leaves the pixel alone.
    if (c)
        bitmap.At(x, y) = c;
}

void LevelView::DrawShadow(Bitmap& bitmap, const uint8_t* sprite, int x, int y, int pitch, int h) const
{
    if (!sprite || pitch <= 0)
        return;
    // The sprite gives only the shape: any nonzero byte casts a shadow. ShadowPixel tests the
    // level and darkens the level's own colour, not what the bitmap holds, so overlapping shadows
    // do not add up.
    int r0 = std::max(0, bitmap.clipY1 - y), r1 = std::min(h, bitmap.clipY2 - y);
    int c0 = std::max(0, bitmap.clipX1 - x), c1 = std::min(pitch, bitmap.clipX2 - x);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            if (sprite[r * pitch + c])
                ShadowPixel(bitmap, x + c, y + r);
}

void LevelView::DrawLineInBackground(Bitmap& bitmap, int x1, int y1, int x2, int y2) const
{
    if (!level)
        return;
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (!bitmap.InClip(x, y))
            return;
        int lx = x + offsetX, ly = y + offsetY;
        if (!level->Inside(lx, ly) || !(level->Mat(lx, ly) & MaterialSeeShadow))
            return;
        size_t idx = static_cast<size_t>(lx) + static_cast<size_t>(ly) * level->width;
        // The level's own colour is written without darkening, so the line shows only where the
        // bitmap holds something else, such as a shadow drawn earlier.
        uint32_t c = ColourAt(*level, idx, modern, animationPhase, colours);
        if (c)
            bitmap.At(x, y) = c;
    });
}
