#pragma once
// The opponent model inside the planner's look-ahead: keeps the opponent's controls, turns its
// aim towards the target and fires when the line is clear. For two-worm games.
#include <cstdint>

#include "ai/WormAI.h"

class SimpleAI final : public WormAI {
public:
    explicit SimpleAI(uint32_t baseControls) : baseControls(baseControls) {}

    void Process(Game& game, Worm& worm) override;

    uint32_t baseControls;
};
