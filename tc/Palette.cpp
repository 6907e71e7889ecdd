/*
 * Edits 256-entry colour tables in place: loading from a stream, fading, rotating a range, and
 * painting worm colours as five-step ramps that are then copied to two further ranges. Both stream
 * readers share one loop and differ only in the left shift, which gives 6-bit input the
 * multiple-of-4 form that ScaleTo8Bit expands.
 */
#include "tc/Palette.h"

#include <algorithm>

#include "io/Stream.h"

void Palette::ScaleTo8Bit()
{
    for (PaletteEntry& e : entries) {
        // The top two bits fill the empty low two, so 128 becomes 130; a second call changes
        // nothing.
        e.r = static_cast<uint8_t>(e.r | (e.r >> 6));
        e.g = static_cast<uint8_t>(e.g | (e.g >> 6));
        e.b = static_cast<uint8_t>(e.b | (e.b >> 6));
    }
}

void Palette::FadeToWhite(int amount)
{
    auto fade = [amount](uint8_t x) {
        // The weights sum to 32, hence the shift by 5: amount 16 turns 100 into 5680 >> 5 = 177.
        int v = amount * 255 + (32 - amount) * x;
        return static_cast<uint8_t>(v >= 8192 ? 255 : v >> 5);
    };
    for (PaletteEntry& e : entries) {
        e.r = fade(e.r);
        e.g = fade(e.g);
        e.b = fade(e.b);
    }
}

void Palette::BuildWormRamp(int base, const int rgb[3], bool modern)
{
    for (int c = 0; c < 3; ++c) {
        int v = std::clamp(rgb[c], 0, 255);
        int out[5];
        if (modern) {
            out[0] = v * 38 / 64;
            out[1] = v * 50 / 64;
            out[2] = v;
            out[3] = (v * 47 + 4032) / 64;
            out[4] = (v * 28 + 8820) / 64;
            for (int& o : out)
                o = std::min(o, 255);
        } else {
            // Working in 6-bit steps keeps each result a multiple of 4: 200 gives 116, 156, 200,
            // 208, 224, where the modern branch gives 118, 156, 200, 209, 225.
            int s = v >> 2;
            out[0] = (s * 38 / 64) << 2;
            out[1] = (s * 50 / 64) << 2;
            out[2] = v & ~3;
            out[3] = ((s * 47 + 1008) / 64) << 2;
            out[4] = ((s * 28 + 2205) / 64) << 2;
        }
        for (int k = 0; k < 5; ++k) {
            int idx = base - 2 + k;
            if (idx < 0 || idx > 255)
                continue;
            uint8_t* ch = c == 0 ? &entries[idx].r : c == 1 ? &entries[idx].g : &entries[idx].b;
            *ch = static_cast<uint8_t>(out[k]);
        }
    }
}

void Palette::SetWormColors(int slot, const int rgb[3], bool modern)
{
    if (slot < 0 || slot > 1)
        return;
    const int base = kWormColorSlots[slot][0];
    const int copy1 = kWormColorSlots[slot][1];
    const int copy2 = kWormColorSlots[slot][2];
    BuildWormRamp(base, rgb, modern);
    // Copies the ramp just written, so it must follow BuildWormRamp: slot 0 fills 88..93 from 31,
    // 32, 33 twice, then 129..131 from 32..34.
    const int pattern1[6] = {base - 1, base, base + 1, base - 1, base, base + 1};
    for (int i = 0; i < 6; ++i)
        entries[copy1 + i] = entries[pattern1[i]];
    for (int i = 0; i < 3; ++i)
        entries[copy2 + i] = entries[base + i];
}

void RotatePaletteRange(Palette& dst, const Palette& srcIn, int first, int last, int shift)
{
    if (first > last)
        return;
    // Rotating in place would read entries already overwritten, so a snapshot is the source when
    // both are one palette.
    const Palette copy = &dst == &srcIn ? srcIn : Palette{};
    const Palette& src = &dst == &srcIn ? copy : srcIn;
    first = std::max(first, 0);
    last = std::min(last, 255);
    if (first > last)
        return;
    const unsigned count = static_cast<unsigned>(last - first + 1);
    const unsigned s = static_cast<unsigned>(shift) % count;
    // Adding count before subtracting s keeps the unsigned index from wrapping: for 10..13 and
    // shift 1, entry 10 takes 13 and 11 takes 10.
    for (unsigned i = 0; i < count; ++i)
        dst.entries[first + i] = src.entries[first + (i + count - s) % count];
}

static void ReadTriplets(Palette& palette, io::Reader& reader, int shift)
{
    for (PaletteEntry& e : palette.entries) {
        uint8_t rgb[3];
        if (reader.TryRead(rgb, 3) != 3)
            throw io::EndOfStream();
        e.r = static_cast<uint8_t>(rgb[0] << shift);
        e.g = static_cast<uint8_t>(rgb[1] << shift);
        e.b = static_cast<uint8_t>(rgb[2] << shift);
    }
}

void Palette::Read6Bit(io::Reader& reader) { ReadTriplets(*this, reader, 2); }
void Palette::Read8Bit(io::Reader& reader) { ReadTriplets(*this, reader, 0); }
