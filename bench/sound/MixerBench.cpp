#include <benchmark/benchmark.h>

#include <vector>

#include "sound/SoundMixer.h"

// One 256-frame device buffer with all eight channels busy (looping, so they stay busy).
static void BM_Mix256EightChannels(benchmark::State& state)
{
    std::vector<int16_t> sound(44100);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    SoundMixer mixer;
    int owners[SoundMixer::kChannels];
    for (int& o : owners)
        mixer.Play(sound.data(), sound.size(), 0, &o, SoundMixer::kLoop);
    int16_t buffer[256];
    for (auto _ : state) {
        mixer.Mix(buffer, 256);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Mix256EightChannels);
