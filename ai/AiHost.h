#pragma once
// Bringing the bots to the controllers: control/ cannot see ai/, so its host creates and runs
// them. A front end's ControllerHost derives from AiControllerHost (or calls the two functions
// below from its own overrides).
#include <memory>

#include "control/ControllerHost.h"

struct Settings;
class WormAI;
class Worm;
class Game;

// The bot for a WormSettings controller value: 1 the simple bot, 2 the planner with the default
// weights, the `aiParallels` plan count and the first-worm flag of worm index 0; null otherwise.
std::shared_ptr<WormAI> CreateWormAi(int controller, Worm& worm, const Settings& settings);
// One decision of the bot for the coming frame.
void RunWormAi(WormAI& ai, Game& game, Worm& worm);

class AiControllerHost : public ControllerHost {
public:
    std::shared_ptr<WormAI> CreateAi(int controller, Worm& worm, const Settings& settings) override;
    void RunAi(WormAI& ai, Game& game, Worm& worm) override;
};
