// libFuzzer entry for replay files, read and played for up to 400 frames over the bundled TC.
// First byte 0: the rest is a replay file as stored (one zlib stream); 1: the rest is the
// decompressed content, compressed here first, so that mutations reach the records inside.
// Seeds are short matches recorded by the replay writer.
#include <stdexcept>

#include "fuzz/tc/TcFuzzSupport.h"
#include "control/ReplayFile.h"
#include "game/SoundPlayer.h"
#include "io/Compress.h"
#include "tests/game/GameTestCommon.h"

namespace {

std::shared_ptr<Common> ReplayCommon()
{
    static const auto common = std::make_shared<Common>(*fuzz::BundledCommon());
    return common;
}

// A match recorded by the replay writer. `recordedBlood` is what the file says: in the header,
// or with `settingsChange` in a settings record early on; the match itself runs at blood 100.
std::vector<uint8_t> RecordMatch(int frames, bool settingsChange, int recordedBlood = 100)
{
    gametest::TestMatch match(99, 120, 90, ReplayCommon());
    std::vector<uint8_t> file;
    {
        ReplayWriter writer(std::make_unique<fuzz::VectorWriter>(file));
        if (!settingsChange)
            match.settings->blood = recordedBlood;
        writer.WriteHeader(*match.game);
        match.settings->blood = 100;
        for (int f = 0; f < frames; ++f) {
            match.SetControls(f);
            if (settingsChange && f == frames / 8) {
                writer.RememberSettings();
                match.settings->lives += 1;
                match.settings->blood = recordedBlood;
                writer.DetectSettingsChanges();
                writer.WriteFrame();
                match.settings->blood = 100;
            } else {
                writer.WriteFrame();
            }
            match.game->ProcessFrame();
        }
        writer.Close();
    }
    return file;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& file)
{
    io::InflateReader reader(std::make_unique<io::MemReader>(file.data(), int64_t(file.size())));
    std::string all = io::ReadWholeStream(reader);
    return std::vector<uint8_t>(all.begin(), all.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const std::vector<uint8_t> shortMatch = RecordMatch(40, false);
        const std::vector<uint8_t> changed = RecordMatch(60, true, 300);
        fuzz::WriteSeed("match.trp", 0, shortMatch);
        fuzz::WriteSeed("match-plain.bin", 1, Inflate(shortMatch));
        fuzz::WriteSeed("settings-change-plain.bin", 1, Inflate(changed));
        // Blood far above the TC's limit, in the header and in a settings record: each hit and
        // death would make that many objects if the reader did not bring it to the TC's limit.
        fuzz::WriteSeed("hostile-blood-header.trp", 0, RecordMatch(400, false, 70000000));
        fuzz::WriteSeed("hostile-blood-record.trp", 0, RecordMatch(400, true, 70000000));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size == 0)
        return 0;
    std::vector<uint8_t> file =
        data[0] & 1 ? fuzz::Deflate(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    try {
        ReplayReader reader(std::make_unique<OwnedMemReader>(std::move(file)));
        std::unique_ptr<Game> game = reader.ReadHeader(ReplayCommon(), std::make_shared<NullSoundPlayer>());
        reader.game = game.get();
        for (int f = 0; f < 400 && reader.ReadFrame(); ++f)
            game->ProcessFrame();
    } catch (const std::runtime_error&) {}
    return 0;
}
