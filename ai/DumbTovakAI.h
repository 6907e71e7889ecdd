#pragma once
// The simple bot (controller value 1): walks at the nearest worm, aims at it and toggles its
// keys at random with the TC's AI parameters. It draws only from its own generator.
#include <cstdint>

#include "ai/WormAI.h"
#include "game/Rand.h"

struct AiParams;
struct WeaponType;

class DumbTovakAI final : public WormAI {
public:
    DumbTovakAI() : rand(4919) {}

    void Process(Game& game, Worm& worm) override;

    // Toggles control `bit` (0..6) of `controls` when a draw says so: with v the parameter's
    // `on` value while the bit is clear and `off` while it is set, when v * r < 2^32.
    void RandomToggle(uint32_t& controls, int bit, const AiParams& params);

    Rand rand;
};

// The distance below which the bot fires a weapon, at least 90 pixels.
int DumbTovakRange(const WeaponType& type);
