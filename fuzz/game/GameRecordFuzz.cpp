// libFuzzer entry for the Game record reader: any input must end in a clean load or an
// exception, never in a crash, a sanitizer report or an allocation the input cannot justify.
// With TOVAK_FUZZ_SEED_DIR set, start-up first writes a valid record there as a seed input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/GameRecord.h"
#include "tests/game/GameTestCommon.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* dir = std::getenv("TOVAK_FUZZ_SEED_DIR")) {
        gametest::TestMatch match(1, 64, 48);
        match.Run(0, 200);
        std::vector<uint8_t> record = match.game->SaveState();
        std::ofstream(std::string(dir) + "/record.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    static const std::shared_ptr<Common> common = gametest::MakeTestCommon();
    static Game game(common, std::make_shared<Settings>(), std::make_shared<NullSoundPlayer>(), false, 1);
    for (int version : {7, 9}) {
        replayVersion = version;
        try {
            game.LoadState({data, size});
        } catch (const std::runtime_error&) {}
    }
    replayVersion = kGameRecordVersion;
    return 0;
}
