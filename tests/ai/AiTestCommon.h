#pragma once
// Small matches for the bot tests: the hand-made TC of the game tests over a background level
// with a rock floor, two worms placed by hand, and weapons that fly fast and hurt.
#include <cstdint>
#include <memory>

#include "game/Stats.h"
#include "tests/game/ObjectTestFixture.h"

namespace aitest {

// Counts shots and damage per worm index.
class CountingStats final : public StatsRecorder {
public:
    void AddShot(const Worm* worm, const WeaponType*) override
    {
        if (worm && worm->index >= 0 && worm->index < 2)
            ++shots[worm->index];
    }
    int shots[2] = {0, 0};
};

struct Arena : fixture::Match {
    std::shared_ptr<CountingStats> stats = std::make_shared<CountingStats>();

    // A width x height level of background with rock from row `floor` down, and weapons that
    // fly 4 pixels a frame and take 15 health on a hit.
    explicit Arena(int width = 200, int height = 100, int floor = 80)
    {
        for (int i = 0; i < fixture::kWeapons; ++i) {
            WeaponType& w = common->weapons[static_cast<size_t>(i)];
            w.speed = 400;
            w.hitDamage = 15;
            w.wormCollide = true;
            w.detectDistance = 2;
        }
        // Parameters like the bundled TC's: keys toggle now and then.
        for (int b = 0; b < 7; ++b) {
            common->aiparams.on[b] = 40;
            common->aiparams.off[b] = 20;
        }
        common->aiparams.on[5] = 300;  // change: rarely pressed
        common->aiparams.off[5] = 10;
        Start(width, height);
        game->statsRecorder = stats;
        if (floor < height)
            Fill(0, floor, width, height, fixture::Rock);
    }
};

}  // namespace aitest
