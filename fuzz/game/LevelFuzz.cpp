// libFuzzer entry for level files (".LEV": plain 504x350 or "QDLEVEL2" with its own size, the
// optional POWERLEVEL palette and MODERNLV true-colour layers), read for the bundled TC.
// Seeds are random levels of the project's own generator stored in those forms.
#include <stdexcept>

#include "fuzz/tc/TcFuzzSupport.h"
#include "config/Settings.h"
#include "game/Level.h"
#include "game/Rand.h"

namespace {

// Builds the file in order: an optional 13-byte header, the level's cells, then an optional
// palette of a 10-byte tag and three bytes per entry.
std::vector<uint8_t> LevelFile(const Level& level, bool sized, bool palette)
{
    std::vector<uint8_t> v;
    if (sized) {
        const char head[] = "QDLEVEL2";
        // The 8 leaves out the literal's terminating null; the zero below is pushed on its own.
        v.insert(v.end(), head, head + 8);
        v.push_back(0);
        // Both sizes go low byte first, so a width of 504 is stored as 248, 1.
        v.push_back(uint8_t(level.width));
        v.push_back(uint8_t(level.width >> 8));
        v.push_back(uint8_t(level.height));
        v.push_back(uint8_t(level.height >> 8));
    }
    v.insert(v.end(), level.data.begin(), level.data.end());
    if (palette) {
        const char tag[] = "POWERLEVEL";
        v.insert(v.end(), tag, tag + 10);
        for (const PaletteEntry& e : level.origpal.entries) {
            // Dropping the two low bits turns 255 into 63.
            v.push_back(uint8_t(e.r >> 2));
            v.push_back(uint8_t(e.g >> 2));
            v.push_back(uint8_t(e.b >> 2));
        }
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const auto common = fuzz::BundledCommon();
        Settings s;
        Rand rand;
        // A fixed seed makes each run start from the same random sequence.
        rand.Seed(77);
        Level level(*common);
        level.GenerateRandom(*common, s, rand);
        // Without a header the file carries no size, so this level is stored before the settings
        // change to 40 by 30.
        fuzz::WriteSeed("plain.lev", LevelFile(level, false, true));
        s.randomMapWidth = 40;
        s.randomMapHeight = 30;
        level.GenerateRandom(*common, s, rand);
        fuzz::WriteSeed("sized.lev", LevelFile(level, true, false));
        fuzz::WriteSeed("sized-palette.lev", LevelFile(level, true, true));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    // Loaded at the first input and shared by later ones; the level is built anew each time.
    static const auto common = fuzz::BundledCommon();
    static const Settings settings;
    Level level(*common);
    io::MemReader reader(data, int64_t(size));
    try {
        // A false return and a runtime error both count as a rejected input. The trap is no
        // exception, so the catch below cannot swallow it.
        if (level.Load(*common, settings, reader) &&
            level.data.size() != size_t(level.width) * size_t(level.height))
            __builtin_trap();
    } catch (const std::runtime_error&) {}
    return 0;
}
