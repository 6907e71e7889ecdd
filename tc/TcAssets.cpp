/*
 * Decodes sound, sprite sheet and font bytes into buffers owned by the caller. The two stream
 * readers check a fixed header first and return false with a warning on a mismatch. They build the
 * result in local storage and hand it over only at the end, so a failure leaves the caller's data
 * alone. Glyph decoding works on pixels already in memory.
 */
#include "tc/TcAssets.h"

#include <algorithm>
#include <cstring>

#include "io/Stream.h"
#include "io/Strings.h"

namespace {

uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void ReadExact(io::Reader& reader, void* buffer, uint64_t n)
{
    if (reader.TryRead(buffer, n) != n)
        throw io::EndOfStream();
}

}  // namespace

bool ReadWav(io::Reader& reader, std::vector<int8_t>& samples, const std::string& name)
{
    uint8_t h[44];
    const uint64_t got = reader.TryRead(h, sizeof h);
    // Multi-byte fields are little-endian. With one 8-bit channel the byte rate equals the sample
    // rate and the block size is 1, which is why 22050 is tested twice.
    const bool ok = got == sizeof h && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0 &&
                    std::memcmp(h + 12, "fmt ", 4) == 0 && U32(h + 16) == 16 && U16(h + 20) == 1 &&
                    U16(h + 22) == 1 && U32(h + 24) == 22050 && U32(h + 28) == 22050 && U16(h + 32) == 1 &&
                    U16(h + 34) == 8 && std::memcmp(h + 36, "data", 4) == 0;
    if (!ok) {
        LogWarning("Sound file " + name + " is not 8-bit mono 22050 Hz PCM, slot will be silent");
        return false;
    }
    const uint64_t count = U32(h + 40);
    // The count comes from the file: read what is there rather than trusting it.
    std::vector<int8_t> out;
    uint8_t chunk[4096];
    while (out.size() < count) {
        // Growing by at most 4096 bytes a step ties memory use to the data present, not to the
        // claimed count.
        const uint64_t want = std::min<uint64_t>(sizeof chunk, count - out.size());
        const uint64_t n = reader.TryRead(chunk, want);
        // WAV stores 8-bit samples unsigned around 128: 0 becomes -128, 128 becomes 0 and 255
        // becomes 127.
        for (uint64_t i = 0; i < n; ++i)
            out.push_back(static_cast<int8_t>(chunk[i] - 128));
        if (n < want)
            break;
    }
    if (out.size() < count)
        LogWarning("Sound file " + name + " holds fewer samples than its header says");
    samples = std::move(out);
    return true;
}

bool ReadTga(io::Reader& reader, int width, int height, uint8_t* pixels, uint8_t* colourMap,
             const std::string& name)
{
    uint8_t h[18];
    for (uint8_t& b : h)
        b = static_cast<uint8_t>(reader.Get());
    const bool ok = h[1] == 1 && h[2] == 1 && U16(h + 3) == 0 && U16(h + 5) == 256 && h[7] == 24 &&
                    U16(h + 8) == 0 && U16(h + 10) == 0 && U16(h + 12) == static_cast<uint32_t>(width) &&
                    U16(h + 14) == static_cast<uint32_t>(height) && h[16] == 8 && h[17] == 0;
    if (!ok) {
        LogWarning("Sprite sheet " + name + " is not a " + std::to_string(width) + "x" +
                   std::to_string(height) + " 8-bit colour-mapped TGA, its sprites stay empty");
        return false;
    }
    // h[0] is the length of the optional image ID that sits between the header and the colour map.
    if (reader.Skip(h[0]) != h[0])
        throw io::EndOfStream();
    uint8_t map[768];
    ReadExact(reader, map, sizeof map);
    const size_t w = static_cast<size_t>(width);
    std::vector<uint8_t> rows(w * static_cast<size_t>(height));
    ReadExact(reader, rows.data(), rows.size());
    // Descriptor 0 means the bottom row is stored first, so file row 0 lands in row height - 1.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels + static_cast<size_t>(y) * w,
                    rows.data() + static_cast<size_t>(height - 1 - y) * w, w);
    if (colourMap)
        std::memcpy(colourMap, map, sizeof map);
    return true;
}

void DecodeGlyph(const uint8_t* rows, FontGlyph& glyph)
{
    glyph = FontGlyph{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 7; ++x) {
            const uint8_t v = rows[y * 7 + x];
            if (v == 0)
                continue;
            if (v == 50) {
                glyph.data[y * 7 + x] = 8;
                continue;
            }
            // The marker's column is the width: a row starting 50, 0, 50, 10 inks columns 0 and 2
            // and gives width 3.
            glyph.width = x;
            break;
        }
    }
}
