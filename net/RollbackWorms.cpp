/*
 * Gives a match its two worms and viewports, finds a worm by index, and turns input bytes into
 * changes of its control bits.
 */
#include "net/RollbackWorms.h"

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Viewport.h"
#include "game/Worm.h"

void SetUpMatchWorms(Game& game, std::shared_ptr<WormSettings> worm0, std::shared_ptr<WormSettings> worm1)
{
    constexpr int kSecondHudX = 218;
    std::shared_ptr<WormSettings> ws[2] = {std::move(worm0), std::move(worm1)};
    for (int i = 0; i < 2; ++i) {
        // A side without settings plays with the defaults, so the lines below can rely on a
        // non-null pointer.
        if (!ws[i])
            ws[i] = std::make_shared<WormSettings>();
        auto worm = std::make_shared<Worm>(ws[i], i);
        worm->health = ws[i]->health;
        worm->index = i;
        worm->hudX = i == 0 ? 0 : kSecondHudX;
        game.AddWorm(worm);
    }
    game.AddViewport(std::make_shared<Viewport>(ViewRect{0, 0, 158, 158}, 0));
    game.AddViewport(std::make_shared<Viewport>(ViewRect{160, 0, 318, 158}, 1));
}

Worm* MatchWormAt(Game& game, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= game.worms.size())
        return nullptr;
    return game.worms[static_cast<size_t>(index)].get();
}

void ApplyInputEdges(Worm* worm, uint8_t input, uint8_t last)
{
    if (!worm)
        return;
    // Going from last 0x03 to input 0x06, `on` is 0x04 and `off` is 0x01. Bit 0x02 is held in
    // both, so if the game has cleared it, it stays cleared until released and pressed again.
    uint32_t on = uint32_t(input & ~last);
    uint32_t off = uint32_t(last & ~input);
    worm->controlStates = (worm->controlStates | on) & ~off;
}
