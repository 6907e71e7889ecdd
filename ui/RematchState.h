#pragma once
// The lobby between two network matches: both sides mark themselves ready, the host may choose
// the next level, either side may disconnect. When the session starts the next match the
// screen hands over to a new game play screen.
#include <memory>
#include <string>

#include "ui/AppState.h"
#include "ui/Menu.h"

class Game;

class RematchState : public AppState {
public:
    static constexpr int kLevelId = 0;
    static constexpr int kReadyId = 1;
    static constexpr int kDisconnectId = 2;

    // Names and scores are taken from the finished game.
    explicit RematchState(Game& game);

    void Enter() override;
    bool Update() override;
    void Draw() override;
    bool ShowsStateBelow() const override { return false; }
    bool UsesMenuPalette() const override { return true; }

    void RefreshMenu();

    Game* game;
    Menu menu{120, 90};
    bool levelChooserOpen = false;
    bool knownRandomLevel = true;
    std::string knownLevelFile;
    // The score line of the finished game.
    std::string scoreLine;

private:
    // Ends the session; false, so the loop goes back to the menu.
    bool Disconnect();
};

// The lobby for a finished network match (the statistics screen's hand-over).
std::unique_ptr<AppState> MakeRematchState(FrontEnd& frontEnd, Game& game);
