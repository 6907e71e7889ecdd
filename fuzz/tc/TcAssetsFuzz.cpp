// libFuzzer entry for the TC's binary assets read directly (faster than a whole TC load): the
// first byte picks a WAV sound, one of the four sprite sheets or a font glyph.
#include <stdexcept>

#include "fuzz/tc/TcFuzzSupport.h"
#include "tc/TcAssets.h"

namespace {

// Size in pixels of the entire sheet, from which the read buffer is sized: 7 by 910 gives 6370
// bytes.
struct Sheet {
    const char* path;
    int width, height;
};
// The order is part of the input format: first byte 1 picks the first entry, 4 the last.
// Reordering changes what saved inputs mean.
const Sheet kSheets[] = {{"sprites/small.tga", 7, 910},
                         {"sprites/large.tga", 16, 1760},
                         {"sprites/text.tga", 4, 104},
                         {"sprites/font.tga", 7, 2000}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const MemoryFs& tc = fuzz::BundledTcFiles();
        for (const auto& [path, bytes] : tc.files)
            if (path.rfind("sounds/", 0) == 0) {
                fuzz::WriteSeed("sound.wav", 0, bytes);
                break;
            }
        for (int i = 0; i < 4; ++i)
            fuzz::WriteSeed("sheet" + std::to_string(i) + ".tga", uint8_t(1 + i),
                            tc.files.at(kSheets[i].path));
        const std::vector<uint8_t>& font = tc.files.at("sprites/font.tga");
        // One 56-byte glyph, eight rows of the 7-pixel-wide sheet. It is the 40th block from the
        // end; counting from there avoids having to know the header's size.
        fuzz::WriteSeed("glyph.bin", 5, std::vector<uint8_t>(font.end() - 56 * 40, font.end() - 56 * 39));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size == 0)
        return 0;
    // 0 is the WAV, 1 to 4 a sheet, 5 a glyph; a first byte of 13 gives 1, small.tga.
    const uint8_t kind = data[0] % 6;
    io::MemReader reader(data + 1, int64_t(size - 1));
    try {
        if (kind == 0) {
            std::vector<int8_t> samples;
            // A sample takes at least one input byte, so more samples than bytes means a wrong
            // count.
            ReadWav(reader, samples, "fuzz.wav");
            if (samples.size() > size)
                __builtin_trap();
        } else if (kind <= 4) {
            const Sheet& s = kSheets[kind - 1];
            std::vector<uint8_t> pixels(size_t(s.width) * size_t(s.height));
            uint8_t map[768];
            ReadTga(reader, s.width, s.height, pixels.data(), map, s.path);
        } else if (size - 1 >= 56) {
            FontGlyph glyph;
            // DecodeGlyph gets no length, hence the check for 56 bytes beforehand.
            DecodeGlyph(data + 1, glyph);
            if (glyph.width < 0 || glyph.width > 7)
                __builtin_trap();
        }
    } catch (const std::runtime_error&) {}
    return 0;
}
