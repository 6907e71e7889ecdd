/*
 * Plays sound through SDL by passing device buffers to a client callback on SDL's audio thread. A
 * nonzero device id means one reference to the audio subsystem is held; closing and locking do
 * nothing while it is zero. SDL keeps the object's address for as long as the device is open.
 */
#include "platform/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open(Callback cb, void* u)
{
    // Ends the old audio thread before the callback and user pointer it reads are replaced.
    Close();
    callback = cb;
    user = u;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = kFrames;
    want.callback = &AudioDevice::SdlCallback;
    want.userdata = this;
    SDL_AudioSpec have;
    // No format changes are allowed, so SDL converts where the hardware differs and `have` needs
    // no check.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        error = SDL_GetError();
        // Close would skip this, as device is still 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioDevice::Close()
{
    if (device == 0)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Lock()
{
    if (device != 0)
        SDL_LockAudioDevice(device);
}

void AudioDevice::Unlock()
{
    if (device != 0)
        SDL_UnlockAudioDevice(device);
}

void AudioDevice::SdlCallback(void* self, std::uint8_t* stream, int len)
{
    if (len < 1)
        return;
    auto* dev = static_cast<AudioDevice*>(self);
    std::size_t samples = static_cast<std::size_t>(len) / 2;
    // SDL's buffers are suitably aligned for the sample format it was opened with.
    auto* out = reinterpret_cast<int16_t*>(stream);
    // Fixed-size pieces, so the callback never sees more than one device buffer at a time.
    for (std::size_t done = 0; done < samples;) {
        // A 1024-byte buffer holds 512 samples and takes two calls of 256.
        std::size_t n = std::min<std::size_t>(samples - done, kFrames);
        if (dev->callback)
            dev->callback(dev->user, out + done, n);
        else
            std::memset(out + done, 0, n * sizeof(int16_t));
        // The callback writes native-order samples, but the device was opened as little-endian.
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = done; i < done + n; ++i)
                out[i] = static_cast<int16_t>(SDL_Swap16(static_cast<Uint16>(out[i])));
        }
        done += n;
    }
    if (len & 1)
        stream[len - 1] = 0;
}

}  // namespace platform
