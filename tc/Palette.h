#pragma once
// 256-colour palettes and the operations on them that need no screen.
#include <cstdint>

namespace io {
class Reader;
}
struct WormSettings;
struct Settings;

// One palette entry. The fourth byte is not used by any palette operation.
struct PaletteEntry {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t spare = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// Classic palettes keep their 6-bit origin: a 6-bit value v is stored as v << 2 until expanded.
struct Palette {
    PaletteEntry entries[256];

    PaletteEntry& operator[](int i) { return entries[i]; }
    const PaletteEntry& operator[](int i) const { return entries[i]; }
    bool operator==(const Palette&) const = default;

    // x | x >> 6 on every channel: 252 becomes 255.
    void ScaleTo8Bit();
    // amount 0..32: 0 leaves the palette as it is, 32 is white.
    void FadeToWhite(int amount);
    // 256 RGB triplets; Read6Bit shifts each value left by 2. Throws io::EndOfStream when the
    // stream ends early (entries read so far stay written).
    void Read6Bit(io::Reader& reader);
    void Read8Bit(io::Reader& reader);
    // Writes entries base-2 .. base+2 as a shaded ramp of the colour (components clamped to 0..255).
    void BuildWormRamp(int base, const int rgb[3], bool modern);
    // Worm colour slots: slot 0 = (32, 88, 129), slot 1 = (41, 120, 133) as (base, copy1, copy2).
    void SetWormColors(int slot, const int rgb[3], bool modern);
    void SetWormColors(int slot, const WormSettings& worm, bool modern);
    // Slot 0 from player 1's worm settings, slot 1 from player 2's.
    void SetAllWormColors(const Settings& settings, bool modern);
};

// Worm colour slot indices: {base, copy1, copy2}.
inline constexpr int kWormColorSlots[2][3] = {{32, 88, 129}, {41, 120, 133}};

// Entries first..last of dst become entries of src rotated by shift (first > last: nothing).
void RotatePaletteRange(Palette& dst, const Palette& src, int first, int last, int shift);

// The two source palettes of a TC. The screen surface derives from this so game code can set
// them up without seeing the drawing layer.
struct SourcePalettes {
    Palette classicPalette;
    Palette modernPalette;
};
