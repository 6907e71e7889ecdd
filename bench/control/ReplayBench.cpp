// Replay frames written and read, without the simulation between them: the worms' controls
// follow the scripted players and the frame counter advances as a frame step would advance it.
#include <benchmark/benchmark.h>

#include "control/ReplayFile.h"
#include "tests/control/ReplayTestSupport.h"
#include "tests/game/GameTestCommon.h"

namespace {

using namespace replaytest;

class CountingWriter final : public io::Writer {
public:
    explicit CountingWriter(uint64_t* count) : count(count) {}
    void Write(const void*, uint64_t n) override { *count += n; }
    void Put(uint8_t) override { *count += 1; }
    void Flush() override {}

private:
    uint64_t* count;
};

std::unique_ptr<Game> MakeGame(const std::shared_ptr<Common>& common)
{
    auto settings = std::make_shared<Settings>();
    auto game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, 4919u);
    game->level.GenerateRandom(*common, *settings, game->rand);
    for (int i = 0; i < 2; ++i) {
        auto worm = std::make_shared<Worm>(settings->worms[size_t(i)], i);
        game->AddWorm(worm);
        worm->InitWeapons(*game);
    }
    return game;
}

// What a frame step does to the fields a replay frame looks at.
void StepControls(Game& game)
{
    for (size_t w = 0; w < game.worms.size(); ++w) {
        Worm& worm = *game.worms[w];
        worm.prevControlStates = worm.controlStates;
        worm.controlStates = gametest::ScriptedControls(game.frameCount + 1, int(w));
    }
    game.frameCount += 1;
}

// A replay file of `frames` frames of scripted play.
Bytes RecordedFile(const std::shared_ptr<Common>& common, int frames)
{
    Bytes file;
    auto game = MakeGame(common);
    {
        ReplayWriter writer(std::make_unique<VectorWriter>(&file));
        writer.WriteHeader(*game);
        for (int i = 0; i < frames; ++i) {
            writer.WriteFrame();
            StepControls(*game);
        }
    }
    return file;
}

void BM_ReplayWriteFrame(benchmark::State& state)
{
    auto common = gametest::MakeTestCommon();
    auto game = MakeGame(common);
    uint64_t written = 0;
    ReplayWriter writer(std::make_unique<CountingWriter>(&written));
    writer.WriteHeader(*game);
    for (auto _ : state) {
        writer.WriteFrame();
        StepControls(*game);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReplayWriteFrame);

void BM_ReplayReadFrame(benchmark::State& state)
{
    auto common = gametest::MakeTestCommon();
    const Bytes file = RecordedFile(common, 70 * 60 * 5);  // five minutes of play
    ReplayReader reader(std::make_unique<OwnedMemReader>(file));
    auto game = reader.ReadHeader(common, std::make_shared<NullSoundPlayer>());
    reader.game = game.get();
    const uint64_t start = reader.Tell();
    std::vector<Worm> firstWorms;
    for (const auto& worm : game->worms)
        firstWorms.push_back(*worm);
    const int32_t firstFrame = game->frameCount;
    for (auto _ : state) {
        if (!reader.ReadFrame()) {
            state.PauseTiming();
            reader.Seek(start);
            for (size_t w = 0; w < game->worms.size(); ++w)
                *game->worms[w] = firstWorms[w];
            game->frameCount = firstFrame;
            state.ResumeTiming();
            continue;
        }
        for (auto& worm : game->worms)
            worm->prevControlStates = worm->controlStates;
        game->frameCount += 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReplayReadFrame);

// Opening a replay of a default-size level: decompressing the file and reading its Game.
void BM_ReplayOpen(benchmark::State& state)
{
    auto common = gametest::MakeTestCommon();
    const Bytes file = RecordedFile(common, 0);
    for (auto _ : state) {
        ReplayReader reader(std::make_unique<OwnedMemReader>(file));
        auto game = reader.ReadHeader(common, std::make_shared<NullSoundPlayer>());
        benchmark::DoNotOptimize(game.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * file.size()));
}
BENCHMARK(BM_ReplayOpen)->Unit(benchmark::kMillisecond);

// Refusing a replay that inflates to 300 MB (a small Game blob, then zero bytes): the reader
// stops at its cap for frame records.
void BM_ReplayRefusedPastTheCap(benchmark::State& state)
{
    Bytes file;
    {
        io::DeflateWriter w(std::make_unique<VectorWriter>(&file));
        const uint8_t head[] = {'T', 'R', 'P', 'F', 9, 0, 0, 0, 100};
        w.Write(head, sizeof head);
        const Bytes zeros(1 << 20, 0);
        for (int mb = 0; mb < 300; ++mb)
            w.Write(zeros.data(), zeros.size());
    }
    for (auto _ : state) {
        try {
            ReplayReader reader(std::make_unique<OwnedMemReader>(file));
            state.SkipWithError("accepted");
        } catch (const io::ArchiveCheckError&) {}
    }
}
BENCHMARK(BM_ReplayRefusedPastTheCap)->Unit(benchmark::kMillisecond);

}  // namespace
