/*
 * Checks the palette arithmetic against values worked out by hand: channel scaling and fading,
 * rotation of a range, the worm colour ramps with their copies, and reading from byte streams.
 * Numbered supplies a palette whose entries all differ, so a moved or overwritten entry can be
 * recognised. Indices are absolute palette slots, with worm 0 centred on 32 and worm 1 on 41.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/Settings.h"
#include "io/Stream.h"
#include "tc/Palette.h"

namespace {

Palette Numbered()
{
    Palette p;
    for (int i = 0; i < 256; ++i)
        p[i] = PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                            static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i ^ 0x55)};
    return p;
}

}  // namespace

TEST(Palette, ChannelOperations)
{
    struct Case {
        const char* what;
        void (*apply)(Palette&);
        uint8_t in, out;
    };
    // The scaling results equal the value plus its top two bits: 128 + 2 = 130 and 252 + 3 = 255.
    // Fading runs from 0 to 32, so step 16 takes black to 255 * 16 / 32 = 127.
    const Case cases[] = {
        {"scale 252", [](Palette& p) { p.ScaleTo8Bit(); }, 252, 255},
        {"scale 128", [](Palette& p) { p.ScaleTo8Bit(); }, 128, 130},
        {"scale 0", [](Palette& p) { p.ScaleTo8Bit(); }, 0, 0},
        {"fade 32 is white", [](Palette& p) { p.FadeToWhite(32); }, 10, 255},
        {"fade 0 keeps", [](Palette& p) { p.FadeToWhite(0); }, 77, 77},
        {"fade 16 from black", [](Palette& p) { p.FadeToWhite(16); }, 0, 127},
        {"fade 16 from white", [](Palette& p) { p.FadeToWhite(16); }, 255, 255},
    };
    for (const Case& c : cases) {
        Palette p;
        // The 9 in the fourth byte must come through every operation unchanged.
        p[5] = PaletteEntry{c.in, c.in, c.in, 9};
        c.apply(p);
        EXPECT_EQ(p[5], (PaletteEntry{c.out, c.out, c.out, 9})) << c.what;
    }
}

TEST(Palette, RotateRange)
{
    const Palette src = Numbered();
    Palette dst = src;
    // Both ends are included, so the range has 7 entries; each moves up by one and the last wraps
    // to the front.
    RotatePaletteRange(dst, src, 168, 174, 1);
    EXPECT_EQ(dst[168], src[174]);
    EXPECT_EQ(dst[169], src[168]);
    EXPECT_EQ(dst[167], src[167]);
    EXPECT_EQ(dst[175], src[175]);

    Palette full = src;
    RotatePaletteRange(full, src, 168, 174, 7);
    EXPECT_EQ(full, src);

    // A negative shift is taken as unsigned before the modulo: -1 mod 7 = 4294967295 mod 7 = 3.
    Palette neg = src;
    RotatePaletteRange(neg, src, 168, 174, -1);
    // Turning 7 entries up by 3 puts src[172] at 168, since 168 + 4 = 172.
    EXPECT_EQ(neg[168], src[168 + (7 - 3) % 7]);

    Palette none = src;
    // The end lies before the start, so the range has length 0, which must not be used as a
    // modulus.
    RotatePaletteRange(none, src, 10, 9, 3);
    EXPECT_EQ(none, src);

    // Rotating a palette onto itself works like rotating a copy.
    Palette self = src;
    // Source and destination are the same object, so entries must not be read after they were
    // overwritten.
    RotatePaletteRange(self, self, 168, 174, 2);
    Palette expect = src;
    RotatePaletteRange(expect, src, 168, 174, 2);
    EXPECT_EQ(self, expect);
}

TEST(Palette, WormRamps)
{
    Palette p;
    const int red[3] = {255, 0, 0};
    // The given colour lands on 32, with two darker entries below and two lighter above: 255 * 38
    // / 64 = 151 at 30 and 255 * 50 / 64 = 199 at 31.
    p.BuildWormRamp(32, red, true);
    EXPECT_EQ(p[30], (PaletteEntry{151, 0, 0, 0}));
    EXPECT_EQ(p[31], (PaletteEntry{199, 0, 0, 0}));
    EXPECT_EQ(p[32], (PaletteEntry{255, 0, 0, 0}));
    EXPECT_EQ(p[33], (PaletteEntry{250, 63, 63, 0}));
    EXPECT_EQ(p[34], (PaletteEntry{249, 137, 137, 0}));

    // Out-of-range components are clamped first; classic ramps keep 6-bit values.
    Palette q;
    const int wild[3] = {400, -20, 130};
    // The components clamp to 255, 0 and 130. Cut to 6 bits they are 63, 0 and 32, and shifted
    // back they give 252, 0 and 128.
    q.BuildWormRamp(41, wild, false);
    EXPECT_EQ(q[41], (PaletteEntry{252, 0, 128, 0}));
    EXPECT_EQ(q[39], (PaletteEntry{(63 * 38 / 64) << 2, 0, (32 * 38 / 64) << 2, 0}));
    EXPECT_EQ(q[43], (PaletteEntry{((63 * 28 + 2205) / 64) << 2, (2205 / 64) << 2,
                                   ((32 * 28 + 2205) / 64) << 2, 0}));

    // The slot copies follow the ramp.
    Palette s = Numbered();
    const int blue[3] = {0, 0, 200};
    s.SetWormColors(1, blue, true);
    // Slots 120 to 125 repeat the three entries around worm 1's centre twice.
    const int copy1[6] = {40, 41, 42, 40, 41, 42};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s[120 + i], s[copy1[i]]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s[133 + i], s[41 + i]) << i;
    EXPECT_EQ(s[41].b, 200);
    EXPECT_EQ(s[41].spare, Numbered()[41].spare) << "the fourth byte is left alone";
}

TEST(Palette, WormColoursFromSettings)
{
    Settings settings;
    settings.worms[0]->rgb = {10, 20, 30};
    settings.worms[1]->rgb = {200, 100, 50};
    Palette p;
    p.SetAllWormColors(settings, true);
    EXPECT_EQ(p[32], (PaletteEntry{10, 20, 30, 0}));
    EXPECT_EQ(p[41], (PaletteEntry{200, 100, 50, 0}));
    EXPECT_EQ(p[89], p[32]);
    EXPECT_EQ(p[121], p[41]);
}

TEST(Palette, ReadFromStreams)
{
    std::vector<uint8_t> bytes(768);
    for (int i = 0; i < 768; ++i)
        bytes[i] = static_cast<uint8_t>(i % 64);
    {
        io::MemReader r(bytes.data(), 768);
        Palette p;
        p.Read6Bit(r);
        // Entry 1 comes from bytes 3, 4 and 5, each shifted left by two; the 8-bit read below
        // keeps them as they are.
        EXPECT_EQ(p[1], (PaletteEntry{12, 16, 20, 0}));
    }
    {
        io::MemReader r(bytes.data(), 768);
        Palette p;
        p.Read8Bit(r);
        EXPECT_EQ(p[1], (PaletteEntry{3, 4, 5, 0}));
    }
    {
        // Ends inside entry 2: entries 0 and 1 stay written.
        io::MemReader r(bytes.data(), 8);
        Palette p;
        EXPECT_THROW(p.Read8Bit(r), io::EndOfStream);
        EXPECT_EQ(p[1], (PaletteEntry{3, 4, 5, 0}));
        // Two bytes of entry 2 were available, but an entry is stored only once all three have
        // been read.
        EXPECT_EQ(p[2], PaletteEntry{});
    }
}
