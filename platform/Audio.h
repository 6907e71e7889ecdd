#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The audio output device: signed 16-bit mono at 44100 Hz in buffers of 256 sample frames,
// filled by a callback on the audio thread. The device lock is held while the callback runs,
// so Lock/Unlock serialise the main thread with it.
class AudioDevice {
public:
    static constexpr int kRate = 44100;
    static constexpr int kFrames = 256;

    // Fills `count` samples at `out` (audio thread, device lock held).
    using Callback = void (*)(void* user, int16_t* out, std::size_t count);

    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Starts the audio subsystem and opens the default playback device, then starts playing.
    // False on failure; Error() then holds the reason.
    bool Open(Callback callback, void* user);
    // Stops the callback, closes the device and quits the audio subsystem.
    void Close();
    bool IsOpen() const { return device != 0; }
    const std::string& Error() const { return error; }

    void Lock();
    void Unlock();

private:
    static void SdlCallback(void* self, std::uint8_t* stream, int len);

    std::uint32_t device = 0;
    Callback callback = nullptr;
    void* user = nullptr;
    std::string error;
};

// Holds the device lock for a scope; does nothing for a closed device.
class AudioLock {
public:
    explicit AudioLock(AudioDevice& d) : device(d) { device.Lock(); }
    ~AudioLock() { device.Unlock(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    AudioDevice& device;
};

}  // namespace platform
