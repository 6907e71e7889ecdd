// libFuzzer entry for the binary Settings and WormSettings records of replays (first byte picks
// the kind): any bytes load or raise a runtime error; a loaded record writes back and reads
// again to the same bytes.
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "config/Settings.h"
#include "game/GameRecord.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        Settings s;
        s.blood = 250;
        s.tc = "quarndell";
        s.worms[2] = s.worms[0];  // a shared slot: a later pointer id refers back
        fuzz::WriteSeed("settings.bin", 0, SaveSettingsRecord(s));
        fuzz::WriteSeed("worm.bin", 1, SaveWormSettingsRecord(*s.worms[1]));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size == 0)
        return 0;
    std::span<const uint8_t> record(data + 1, size - 1);
    try {
        if (data[0] & 1) {
            WormSettings w;
            LoadWormSettingsRecord(record, w);
            const std::vector<uint8_t> once = SaveWormSettingsRecord(w);
            WormSettings again;
            LoadWormSettingsRecord(once, again);
            if (SaveWormSettingsRecord(again) != once)
                __builtin_trap();
        } else {
            Settings s;
            LoadSettingsRecord(record, s);
            const std::vector<uint8_t> once = SaveSettingsRecord(s);
            Settings again;
            LoadSettingsRecord(once, again);
            if (SaveSettingsRecord(again) != once)
                __builtin_trap();
        }
    } catch (const std::runtime_error&) {}
    return 0;
}
