/*
 * Maps a controller value to a bot and passes each decision on to it; the class only forwards to
 * the free functions, so both routes behave alike.
 */
#include "ai/AiHost.h"

#include "ai/DumbTovakAI.h"
#include "ai/FollowAI.h"
#include "config/Settings.h"
#include "game/Worm.h"

std::shared_ptr<WormAI> CreateWormAi(int controller, Worm& worm, const Settings& settings)
{
    switch (controller) {
    case 1: return std::make_shared<DumbTovakAI>();
    case 2:
        // With a danger reference of 0, a positive first worm value records no loss.
        return std::make_shared<FollowAI>(kFollowDefaultWeights, settings.aiParallels, worm.index == 0, 0);
    default: return nullptr;
    }
}

void RunWormAi(WormAI& ai, Game& game, Worm& worm) { ai.Process(game, worm); }

std::shared_ptr<WormAI> AiControllerHost::CreateAi(int controller, Worm& worm, const Settings& settings)
{
    return CreateWormAi(controller, worm, settings);
}

void AiControllerHost::RunAi(WormAI& ai, Game& game, Worm& worm) { RunWormAi(ai, game, worm); }
