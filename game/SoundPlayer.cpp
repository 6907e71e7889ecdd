/*
 * Keeps one process-wide player pointer, never deleted here, and falls back to a shared silent
 * player while it is null.
 */
#include "game/SoundPlayer.h"

namespace {
SoundPlayer* globalSoundPlayer = nullptr;
}

SoundPlayer* GetGlobalSoundPlayer() { return globalSoundPlayer; }

void SetGlobalSoundPlayer(SoundPlayer* player) { globalSoundPlayer = player; }

SoundPlayer& CurrentSoundPlayer()
{
    static NullSoundPlayer silent;
    return globalSoundPlayer ? *globalSoundPlayer : silent;
}
