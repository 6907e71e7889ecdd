// libFuzzer entry for the transfer blobs (first byte picks): a TC tree blob unpacked and loaded
// as the client loads a received TC, or a level blob loaded into a Game of the bundled TC.
// Seeds are the bundled TC and a random level packed by the blob writers.
#include <stdexcept>

#include "fuzz/tc/TcFuzzSupport.h"
#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "net/Blob.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        fuzz::WriteSeed("tc.blob", 0, PackDirectoryTree(NodeFromNativePath(fuzz::kBundledTcDir)));
        Settings s;
        s.randomMapWidth = 60;
        s.randomMapHeight = 40;
        Game game(fuzz::BundledCommon(), std::make_shared<Settings>(s), std::make_shared<NullSoundPlayer>(),
                  false, 5);
        game.level.GenerateRandom(*game.common, s, game.rand);
        fuzz::WriteSeed("level.blob", 1, PackLevelBlob(game.level, game.rand));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size == 0)
        return 0;
    try {
        if (data[0] & 1) {
            static Game game(fuzz::BundledCommon(), std::make_shared<Settings>(),
                             std::make_shared<NullSoundPlayer>(), false, 5);
            LoadLevelFromData(game, data + 1, size - 1);
        } else {
            std::vector<TreeEntry> entries = UnpackDirectoryTree(data + 1, size - 1);
            if (entries.empty())
                return 0;
            MemoryFs fs;
            for (TreeEntry& e : entries)
                fs.files[e.path] = std::move(e.contents);
            Common common;
            LoadTc(common, MakeMemoryFsRoot(fs));
        }
    } catch (const std::runtime_error&) {}
    return 0;
}
