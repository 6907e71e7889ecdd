#pragma once

#include <cstddef>
#include <cstdint>

// One playing (or free) sound.
struct SoundChannel {
    const void* owner = nullptr;  // key; compared by address only
    int flags = -1;               // -1 free; otherwise bit 0 = loop
    const int16_t* samples = nullptr;
    std::size_t sampleCount = 0;
    int startTime = 0;           // mixer time at which the sound starts
    std::uint64_t position = 0;  // 32.32 index into samples
    std::uint64_t step = 0;      // 32.32
    std::uint32_t volume = 0;    // low 13 bits: gain in 1/4096

    bool Busy() const { return flags != -1; }
};

// Eight-channel software mixer of 16-bit mono sounds. Not locked itself: the audio device's
// lock guards it (the audio callback holds it for a whole buffer).
class SoundMixer {
public:
    static constexpr int kChannels = 8;
    static constexpr int kLoop = 1;
    static constexpr std::uint64_t kUnitStep = 0x100000000ull;
    static constexpr std::uint32_t kDefaultVolume = 0x10001000u;

    // The lowest busy channel keyed by `owner`, or -1.
    int FindChannel(const void* owner) const;
    bool IsPlaying(const void* owner) const { return FindChannel(owner) >= 0; }
    // Takes the lowest free channel; dropped when all are busy or `samples` is null.
    void Play(const int16_t* samples, std::size_t count, int startTime, const void* owner, int flags);
    // Frees the lowest channel keyed by `owner`.
    void Stop(const void* owner);
    // Frees every channel.
    void StopAll();
    // Mixes `count` samples into `buffer` (overwritten) and advances the clock by `count`.
    void Mix(int16_t* buffer, std::size_t count);
    std::uint32_t GetTime() const { return time; }

    const SoundChannel& Channel(int i) const { return channels[i]; }

private:
    SoundChannel channels[kChannels];
    std::uint32_t time = 0;
};
