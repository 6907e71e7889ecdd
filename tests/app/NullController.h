/*
 * Answers the Controller interface with empty bodies and fixed values: Process returns true
 * although IsRunning returns false, and the level and game getters return null, so a caller must
 * check those pointers before using them.
 */
#pragma once
// A controller that does nothing; tests override what they watch.
#include "control/Controller.h"

class NullController : public Controller {
public:
    bool IsReplay() override { return false; }
    void OnKey(int, bool) override {}
    void Unfocus() override {}
    void Focus() override {}
    bool Process() override { return true; }
    void Draw(ScreenSurface&, bool) override {}
    bool IsRunning() override { return false; }
    void Deactivate() override {}
    bool InWeaponSelection() override { return false; }
    Level* CurrentLevel() override { return nullptr; }
    Game* CurrentGame() override { return nullptr; }
    Game* StatsGame() override { return nullptr; }
    void SwapLevel(Level&) override {}
};
