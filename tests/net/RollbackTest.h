#pragma once
// Two rollback controllers over the in-memory link, on the small hand-made TC of the game
// tests, set up as the session sets them up: the same seed, the host's level on both sides,
// and each side's worm settings as the other side sees them.
#include <functional>
#include <memory>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "net/RollbackController.h"
#include "net/RollbackLoopback.h"
#include "tests/game/GameTestCommon.h"

namespace rollbacktest {

// Keys of the own worm on either side: up, down, left, right, fire, change, jump, dig.
inline int Key(int control) { return 10 + control; }

inline std::shared_ptr<WormSettings> PlayerSettings(const char* name)
{
    auto ws = std::make_shared<WormSettings>();
    ws->name = name;
    ws->weapons = {1, 2, 3, 4, 5};
    ws->inputDevice = 0;
    ws->controller = 0;
    for (int c = 0; c < 8; ++c)
        ws->controlsEx[size_t(c)] = uint32_t(Key(c));
    return ws;
}

inline std::shared_ptr<Settings> SideSettings(int localIndex, int width, int height)
{
    auto s = std::make_shared<Settings>();
    s->randomMapWidth = width;
    s->randomMapHeight = height;
    s->bloodParticleMax = 300;
    s->maxBonuses = 4;
    s->lives = 99;
    s->recordReplays = false;
    // Host: worm 0 is its network player, worm 1 the peer (player 2 slot); client: worm 0 the
    // peer (player 1 slot), worm 1 its network player.
    auto host = PlayerSettings("Hosta");
    auto client = PlayerSettings("Clio");
    if (localIndex == 0) {
        s->worms[2] = host;
        s->worms[1] = client;
    } else {
        s->worms[0] = host;
        s->worms[2] = client;
    }
    return s;
}

inline std::shared_ptr<Common> SharedTestCommon(int width, int height)
{
    auto common = gametest::MakeTestCommon();
    common->constants[Constant::WormSpawnRectW] = width;
    common->constants[Constant::WormSpawnRectH] = height;
    common->constants[Constant::BonusSpawnRectW] = width;
    common->constants[Constant::BonusSpawnRectH] = height;
    return common;
}

// The inputs a side's player holds in `frame`: Up then Fire through the weapon selection
// (Up wraps to "Done"), then the scripted match controls.
using Script = std::function<uint32_t(int side, uint8_t epoch, int frame)>;

inline uint32_t DefaultScript(int side, uint8_t epoch, int frame)
{
    if (epoch == 0) {
        int at = 6 + 5 * side;
        if (frame >= at && frame < at + 2)
            return 1u << Worm::Up;
        if (frame >= at + 4 && frame < at + 6)
            return 1u << Worm::FireKey;
        return 0;
    }
    return gametest::ScriptedControls(frame, side);
}

struct Pair {
    ControllerHost neutralHost;
    std::shared_ptr<Common> common;
    std::unique_ptr<RollbackController> side[2];
    std::unique_ptr<RollbackLoopback> link;
    Script script = DefaultScript;
    int ticks = 0;

    explicit Pair(int inputDelay, int linkDelay = 0, int lossPercent = 0, uint32_t seed = 1234,
                  int width = 160, int height = 120)
    {
        SetControllerHost(&neutralHost);
        common = SharedTestCommon(width, height);
        for (int i = 0; i < 2; ++i) {
            side[i] = std::make_unique<RollbackController>(common, SideSettings(i, width, height), i,
                                                           std::make_shared<NullSoundPlayer>());
            side[i]->inputDelay = inputDelay;
            side[i]->game.rand.Seed(seed);
        }
        // The host makes the level; the client loads it with the random state after it.
        RollbackController& host = *side[0];
        host.game.level.LoadFromSettings(*common, *host.game.settings, host.game.rand);
        host.levelReady = true;
        side[1]->game.level = host.game.level;
        side[1]->game.rand = host.game.rand;
        side[1]->levelReady = true;
        link = std::make_unique<RollbackLoopback>(*side[0], *side[1]);
        link->aToB = {linkDelay, lossPercent, seed * 2 + 1};
        link->bToA = {linkDelay, lossPercent, seed * 3 + 7};
        link->PrefillDelayFrames();
        for (auto& s : side)
            s->Focus();
    }
    ~Pair() { SetControllerHost(nullptr); }

    // One application tick on both sides, the own input taken from the script for the frame
    // it is queued for.
    bool Tick()
    {
        bool running = true;
        for (int i = 0; i < 2; ++i) {
            RollbackController& c = *side[i];
            c.localControls = script(i, c.epoch, c.currentFrame + c.inputDelay) & 0x7f;
            running = c.Process() && running;
        }
        link->EndTick();
        ++ticks;
        return running;
    }

    // Ticks until both sides have confirmed `frame` of the match, at most `limit` ticks.
    bool RunUntilConfirmed(int frame, int limit = 20000)
    {
        for (int t = 0; t < limit; ++t) {
            if (side[0]->epoch == 1 && side[1]->epoch == 1 && side[0]->queue.lastConfirmedFrame >= frame &&
                side[1]->queue.lastConfirmedFrame >= frame)
                return true;
            Tick();
        }
        return false;
    }
};

}  // namespace rollbacktest
