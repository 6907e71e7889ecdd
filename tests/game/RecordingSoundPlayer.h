#pragma once
// A sound player that only notes the indices it is asked to play.
#include <vector>

#include "game/SoundPlayer.h"

class RecordingSoundPlayer : public SoundPlayer {
public:
    std::vector<int> played;
    bool IsPlaying(const void*) override { return false; }
    void Stop(const void*) override {}
    void Play(int index, const void*, bool) override { played.push_back(index); }
    Common* GetCommon() override { return nullptr; }
};
