/*
 * Checks how a ScreenSurface sets itself up, changes size and turns its palettes into packed
 * 32-bit colours. Source palettes are loaded from a Common, the modern flag picks which one
 * becomes the working palette, and packing that fills the table the bitmap points to. The flag is
 * only acted on by the next load or update, so the tests set it first and call afterwards.
 */
#include <gtest/gtest.h>

#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace {

TEST(ScreenSurfaceTest, NewSurfaceState)
{
    ScreenSurface s;
    EXPECT_TRUE(s.bitmap.pixels.empty());
    // Compares addresses, not entries: the bitmap points into the surface's own table.
    EXPECT_EQ(s.bitmap.colours, s.palette32);
    EXPECT_EQ(s.requestedWidth, 320);
    EXPECT_EQ(s.requestedHeight, 200);
    EXPECT_EQ(s.fade, 0);
    EXPECT_FALSE(s.modern);
    EXPECT_FALSE(s.spectatorActive);
    EXPECT_EQ(s.levelPicture, nullptr);
    EXPECT_TRUE(s.fullUpload);
    EXPECT_EQ(s.dirtyRangeCount, 0);
    for (uint32_t c : s.palette32)
        EXPECT_EQ(c, 0u);
}

TEST(ScreenSurfaceTest, ResizeKeepsMatchingPixelsAndResetsClipAndColours)
{
    ScreenSurface s;
    s.Resize(320, 200);
    ASSERT_EQ(s.bitmap.pixels.size(), 320u * 200u);
    EXPECT_EQ(s.bitmap.pitch, 320);
    EXPECT_EQ(s.bitmap.colours, s.palette32);
    // Resizing to the same size must keep the buffer and its pixels, while the clip rectangle goes
    // back to the full bitmap.
    const uint32_t* before = s.bitmap.pixels.data();
    s.bitmap.At(5, 5) = 0x12345678;
    s.bitmap.SetClip(10, 10, 20, 20);
    s.Resize(320, 200);
    EXPECT_EQ(s.bitmap.pixels.data(), before);
    EXPECT_EQ(s.bitmap.At(5, 5), 0x12345678u);
    EXPECT_EQ(s.bitmap.clipX1, 0);
    EXPECT_EQ(s.bitmap.clipY2, 200);

    s.Resize(640, 400);
    EXPECT_EQ(s.Width(), 640);
    EXPECT_EQ(s.Height(), 400);
    EXPECT_EQ(s.bitmap.pitch, 640);
    EXPECT_EQ(s.requestedWidth, 640);
    EXPECT_EQ(s.bitmap.pixels.size(), 640u * 400u);
}

TEST(ScreenSurfaceTest, PalettesPackAndFollowTheModernFlag)
{
    Common common;
    common.classicPalette[3] = {0x10, 0x20, 0x30, 0};
    common.modernPalette[3] = {0xAA, 0xBB, 0xCC, 0};
    ScreenSurface s;
    s.Resize(4, 4);
    s.LoadPalettes(common);
    EXPECT_EQ(s.palette32[3], 0xFF102030u);
    EXPECT_EQ(s.bitmap.modernMode, 0);
    s.Clear();
    EXPECT_EQ(s.bitmap.At(0, 0), 0xFF000000u);

    s.modern = true;
    s.LoadPalettes(common);
    EXPECT_EQ(s.palette32[3], 0xFFAABBCCu);
    EXPECT_EQ(s.bitmap.modernMode, 1);
    EXPECT_EQ(s.classicPalette, common.classicPalette);
    EXPECT_EQ(s.modernPalette, common.modernPalette);

    // The fourth component does not reach the packed value: 99 here still gives an alpha of 0xFF.
    s.palette[3] = {1, 2, 3, 99};
    s.modern = false;
    s.UpdatePalette();
    EXPECT_EQ(s.palette32[3], 0xFF010203u);
    EXPECT_EQ(s.bitmap.modernMode, 0);
}

TEST(ScreenSurfaceTest, WormRampOfAPureColour)
{
    // The game writes worm ramps into the source palettes the surface inherits.
    ScreenSurface s;
    SourcePalettes& sources = s;
    const int red[3] = {255, 0, 0};
    sources.modernPalette.BuildWormRamp(32, red, true);
    const Palette& p = s.modernPalette;
    EXPECT_EQ(p[30], (PaletteEntry{151, 0, 0, 0}));
    EXPECT_EQ(p[31], (PaletteEntry{199, 0, 0, 0}));
    EXPECT_EQ(p[32], (PaletteEntry{255, 0, 0, 0}));
    EXPECT_EQ(p[33], (PaletteEntry{250, 63, 63, 0}));
    EXPECT_EQ(p[34], (PaletteEntry{249, 137, 137, 0}));
    const int outOfRange[3] = {300, -20, 128};
    // Components are clamped first. With the flag false 300 ends as 252, a multiple of four, -20
    // as 0, and 128 stays as it is.
    sources.classicPalette.BuildWormRamp(41, outOfRange, false);
    EXPECT_EQ(s.classicPalette[41], (PaletteEntry{252, 0, 128, 0}));
}

}  // namespace
