#pragma once

#include <memory>

#include "game/SoundPlayer.h"
#include "platform/Audio.h"
#include "sound/SoundMixer.h"

struct Common;

// The real player: the Common's sounds through the software mixer on the audio device.
// Without a device it stays silent: every operation does nothing and IsPlaying is false.
class DefaultSoundPlayer final : public SoundPlayer {
public:
    explicit DefaultSoundPlayer(std::shared_ptr<Common> common);
    ~DefaultSoundPlayer() override;
    DefaultSoundPlayer(const DefaultSoundPlayer&) = delete;
    DefaultSoundPlayer& operator=(const DefaultSoundPlayer&) = delete;

    bool IsPlaying(const void* owner) override;
    void Stop(const void* owner) override;
    void Play(int soundIndex, const void* owner = nullptr, bool loop = false) override;
    Common* GetCommon() override { return common.get(); }

    // Installs another TC's sounds. Every channel is stopped under the device lock first, so the
    // old sample buffers are no longer read when the old Common goes.
    void SetCommon(std::shared_ptr<Common> common);

    bool AudioOk() const { return audioOk; }
    // The mixer clock (samples mixed so far).
    std::uint32_t GetTime();

private:
    static void AudioCallback(void* mixer, int16_t* out, std::size_t count);

    std::shared_ptr<Common> common;
    std::unique_ptr<SoundMixer> mixer;
    platform::AudioDevice stream;
    bool audioOk = false;
};
