/*
 * Connects sound requests to a software mixer that the audio device drains through a callback.
 * Play looks a sound up in the shared Common and hands the mixer a bare pointer to its samples, so
 * that Common must outlive the channels still reading them. Requests to play, stop or query take
 * the device lock, which keeps them from interleaving with a mix in progress.
 */
#include "sound/DefaultSoundPlayer.h"

#include "io/Strings.h"
#include "tc/Common.h"

DefaultSoundPlayer::DefaultSoundPlayer(std::shared_ptr<Common> common_)
    : common(std::move(common_)),
      mixer(std::make_unique<SoundMixer>())
{
    if (stream.Open(&DefaultSoundPlayer::AudioCallback, mixer.get())) {
        audioOk = true;
    } else {
        LogWarning("SDL_OpenAudioDeviceStream returned error: " + stream.Error());
    }
}

DefaultSoundPlayer::~DefaultSoundPlayer()
{
    if (audioOk) {
        audioOk = false;
        // The callback works on a raw pointer to the mixer, so the stream is closed before the
        // mixer is destroyed.
        stream.Close();
    }
    mixer.reset();
}

void DefaultSoundPlayer::AudioCallback(void* m, int16_t* out, std::size_t count)
{
    static_cast<SoundMixer*>(m)->Mix(out, count);
}

bool DefaultSoundPlayer::IsPlaying(const void* owner)
{
    if (!audioOk)
        return false;
    platform::AudioLock lock(stream);
    return mixer->IsPlaying(owner);
}

void DefaultSoundPlayer::Stop(const void* owner)
{
    if (!audioOk)
        return;
    platform::AudioLock lock(stream);
    mixer->Stop(owner);
}

void DefaultSoundPlayer::Play(int soundIndex, const void* owner, bool loop)
{
    if (!audioOk || IsMuted() || !common)
        return;
    if (soundIndex < 0 || static_cast<std::size_t>(soundIndex) >= common->sounds.size())
        return;
    const Sound& sound = common->sounds[static_cast<std::size_t>(soundIndex)];
    if (sound.playback.empty())
        return;
    platform::AudioLock lock(stream);
    // One lock spans the clock read and the start, so the clock cannot advance in between and the
    // sound begins with the next buffer.
    mixer->Play(sound.playback.data(), sound.playback.size(), static_cast<int>(mixer->GetTime()), owner,
                loop ? SoundMixer::kLoop : 0);
}

void DefaultSoundPlayer::SetCommon(std::shared_ptr<Common> next)
{
    {
        platform::AudioLock lock(stream);
        mixer->StopAll();
    }
    common = std::move(next);
}

std::uint32_t DefaultSoundPlayer::GetTime()
{
    platform::AudioLock lock(stream);
    return mixer->GetTime();
}
