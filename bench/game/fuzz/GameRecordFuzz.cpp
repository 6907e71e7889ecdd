// libFuzzer entry for the Game record reader: any input must end in a clean load or an
// exception, never in a crash, a sanitizer report or an allocation the input cannot justify.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "game/GameRecord.h"
#include "tests/game/GameTestCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::shared_ptr<Common> common = gametest::MakeTestCommon();
    static Game game(common, std::make_shared<Settings>(), std::make_shared<NullSoundPlayer>(), false, 1);
    for (int version : {7, 9}) {
        replayVersion = version;
        try {
            game.LoadState({data, size});
        } catch (const std::runtime_error&) {
        }
    }
    replayVersion = kGameRecordVersion;
    return 0;
}
