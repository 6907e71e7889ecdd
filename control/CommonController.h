#pragma once

#include <cstdint>

#include "control/Controller.h"

// Base of the match controllers: the playback-speed keys used by replays.
class CommonController : public Controller {
public:
    bool IsReplay() override { return false; }
    void Deactivate() override {}
    bool InWeaponSelection() override { return false; }
    Game* StatsGame() override { return CurrentGame(); }

    // Keys "1".."9" set 1, 2, 4 .. 256 frames per tick and "0" 512; Ctrl held with the key
    // turns slow motion on (one frame every `speed` ticks). Counts the tick; true.
    bool Process() override;

    // Frames to simulate in the current tick.
    int FramesThisTick() const;

    std::uint16_t speed = 1;
    bool slowMotion = false;
    std::uint32_t ticks = 0;
};
