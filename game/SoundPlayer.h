#pragma once

// Sound output as the simulation and the menus see it. No audio library here: the real
// player lives in sound/ and is handed in as a SoundPlayer.

struct Common;

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // A sound keyed by `owner` is playing. Owners are compared by address only.
    virtual bool IsPlaying(const void* owner) = 0;
    // Stops the sound keyed by `owner` (the lowest channel when several share it).
    virtual void Stop(const void* owner) = 0;
    // Plays sound `soundIndex` of the current Common; an index outside its list plays nothing.
    virtual void Play(int soundIndex, const void* owner = nullptr, bool loop = false) = 0;
    // The Common whose sounds are played; null for a silent player.
    virtual Common* GetCommon() = 0;

    // Muted during re-simulation: a muted player plays nothing. Game state never depends on it.
    bool IsMuted() const { return muted; }
    void SetMuted(bool on) { muted = on; }

protected:
    SoundPlayer() = default;
    SoundPlayer(const SoundPlayer&) = default;
    SoundPlayer& operator=(const SoundPlayer&) = default;

private:
    bool muted = false;
};

class NullSoundPlayer final : public SoundPlayer {
public:
    bool IsPlaying(const void*) override { return false; }
    void Stop(const void*) override {}
    void Play(int, const void* = nullptr, bool = false) override {}
    Common* GetCommon() override { return nullptr; }
};

// The process-wide current player (main thread only). Menus and screens play through it; a Game
// made as the global sound owner installs its own and puts the previous one back when destroyed.
// The pointer does not own the player; null means none is installed.
SoundPlayer* GetGlobalSoundPlayer();
void SetGlobalSoundPlayer(SoundPlayer* player);
// The current player, or a shared silent one when none is installed. Never null.
SoundPlayer& CurrentSoundPlayer();
