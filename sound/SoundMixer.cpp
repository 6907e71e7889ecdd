/*
 * Sums the busy channels into one output buffer and keeps a clock counted in samples. Play fills a
 * free channel, and each Mix call advances it until its samples run out, it loops or it is
 * stopped. Channels keep the caller's sample pointer without copying, so the buffer must stay
 * valid while the channel is busy.
 */
#include "sound/SoundMixer.h"

#include <algorithm>
#include <cstring>

int SoundMixer::FindChannel(const void* owner) const
{
    for (int i = 0; i < kChannels; ++i) {
        // The Busy test matters for a null owner, which would otherwise match freed channels.
        if (channels[i].Busy() && channels[i].owner == owner)
            return i;
    }
    return -1;
}

void SoundMixer::Play(const int16_t* samples, std::size_t count, int startTime, const void* owner, int flags)
{
    if (!samples)
        return;
    for (SoundChannel& ch : channels) {
        if (ch.Busy())
            continue;
        ch.samples = samples;
        ch.sampleCount = count;
        ch.startTime = startTime;
        ch.position = 0;
        ch.step = kUnitStep;
        ch.volume = kDefaultVolume;
        ch.owner = owner;
        // A flags value of -1 would mark the channel free again, so negatives become 0.
        ch.flags = flags < 0 ? 0 : flags;
        return;
    }
}

void SoundMixer::Stop(const void* owner)
{
    int i = FindChannel(owner);
    if (i >= 0) {
        channels[i].flags = -1;
        channels[i].owner = nullptr;
    }
}

void SoundMixer::StopAll()
{
    for (SoundChannel& ch : channels) {
        ch.flags = -1;
        ch.owner = nullptr;
    }
}

void SoundMixer::Mix(int16_t* buffer, std::size_t count)
{
    std::memset(buffer, 0, count * sizeof(int16_t));
    for (SoundChannel& ch : channels) {
        if (!ch.Busy())
            continue;
        // Without this, the loop below would read samples[0] before its end check.
        if (ch.sampleCount == 0) {
            ch.flags = -1;
            ch.owner = nullptr;
            continue;
        }
        // The start may lie ahead of the clock; the difference is taken as a signed distance.
        std::int32_t ahead = static_cast<std::int32_t>(static_cast<std::uint32_t>(ch.startTime) - time);
        // With startTime 1000 and time 900, the sound enters at buffer index 100; a start already
        // past enters at index 0, from its first sample.
        std::size_t first = ahead > 0 ? static_cast<std::size_t>(ahead) : 0;
        if (first >= count)
            continue;
        // The default volume masks to 0x1000, or 4096, which the shift by 12 turns into unity
        // gain.
        const std::int32_t gain = static_cast<std::int32_t>(ch.volume & 0x1FFF);
        for (std::size_t j = first; j < count; ++j) {
            std::int32_t s = ch.samples[ch.position >> 32];
            std::int32_t out = buffer[j] + ((s * gain) >> 12);
            buffer[j] = static_cast<int16_t>(std::clamp(out, -32768, 32767));
            ch.position += ch.step;
            if ((ch.position >> 32) >= ch.sampleCount) {
                if (ch.flags & kLoop) {
                    ch.position = 0;
                } else {
                    ch.flags = -1;
                    ch.owner = nullptr;
                    break;
                }
            }
        }
    }
    time += static_cast<std::uint32_t>(count);
}
