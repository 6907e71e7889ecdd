#pragma once
// A local match between bots, through the controller as the program runs one, on the bundled TC
// (or the test TC where that does not load).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "ai/AiHost.h"
#include "config/Settings.h"
#include "control/LocalController.h"
#include "fs/FileSystem.h"
#include "game/SoundPlayer.h"
#include "tc/Common.h"
#include "tests/game/GameTestCommon.h"

namespace {

struct HostGuard {
    AiControllerHost host;
    HostGuard() { SetControllerHost(&host); }
    ~HostGuard() { SetControllerHost(nullptr); }
};

std::shared_ptr<Common> BundledOrTestCommon()
{
    const std::string dir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";
    if (std::ifstream(dir + "/tc.cfg")) {
        try {
            auto common = std::make_shared<Common>();
            LoadTc(*common, NodeFromNativePath(dir));
            return common;
        } catch (const std::exception& e) {
            std::printf("bundled TC does not load (%s): the test TC plays instead\n", e.what());
        }
    }
    return gametest::MakeTestCommon();
}

struct BotMatch {
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<LocalController> lc;

    BotMatch(const std::shared_ptr<Common>& common, int first, int second, uint32_t seed)
    {
        settings->recordReplays = false;
        settings->selectBotWeapons = 0;  // random weapons, bots ready at once
        settings->aiFrames = 24;
        settings->aiMutations = 1;
        settings->aiParallels = 2;
        settings->worms[0]->controller = first;
        settings->worms[1]->controller = second;
        lc = std::make_unique<LocalController>(settings, common, std::make_shared<NullSoundPlayer>(), seed);
        lc->game.level.GenerateRandom(*common, *settings, lc->game.rand);
        lc->Focus();
    }

    // Ticks until play starts, then `frames` more; the checksum after each.
    std::vector<uint32_t> Run(int frames)
    {
        for (int i = 0; i < 50 && lc->state != ControllerStatePlaying; ++i)
            lc->Process();
        EXPECT_EQ(lc->state, ControllerStatePlaying);
        std::vector<uint32_t> sums;
        for (int i = 0; i < frames && lc->state == ControllerStatePlaying; ++i) {
            lc->Process();
            sums.push_back(lc->game.ComputeChecksum());
        }
        return sums;
    }
};

}  // namespace
