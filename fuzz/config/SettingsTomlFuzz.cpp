// libFuzzer entry for the settings file and the worm profile (TOML): the first byte picks the
// kind. Any text must load or raise a runtime error; what loaded must be in range, written back
// and read again to the same text.
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "config/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        Settings s;
        s.lives = 7;
        s.levelFile = "cave.lev";
        s.weapTable[3] = 2;
        const std::string settings = WriteSettingsToml(s);
        fuzz::WriteSeed("settings.toml", 0, std::vector<uint8_t>(settings.begin(), settings.end()));
        const std::string worm = WriteWormSettingsToml(*s.worms[1]);
        fuzz::WriteSeed("profile.toml", 1, std::vector<uint8_t>(worm.begin(), worm.end()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (data[0] & 1) {
            WormSettings w;
            ReadWormSettingsToml(w, text);
            const std::string once = WriteWormSettingsToml(w);
            WormSettings again;
            ReadWormSettingsToml(again, once);
            if (WriteWormSettingsToml(again) != once)
                __builtin_trap();
        } else {
            Settings s;
            ReadSettingsToml(s, text);
            if (s.blood < 0 || s.randomMapWidth < 1 || s.randomMapWidth > 4096)
                __builtin_trap();
            const std::string once = WriteSettingsToml(s);
            Settings again;
            ReadSettingsToml(again, once);
            if (WriteSettingsToml(again) != once)
                __builtin_trap();
        }
    } catch (const std::runtime_error&) {}
    return 0;
}
