#pragma once
// The screen under which a match runs: it drives the active controller once per frame, passes
// input on to it, draws it into both screens and hands on when the match is over.
#include <functional>
#include <memory>
#include <string>

#include "ui/AppState.h"

class Game;

// What the screen asks of the network session and the screens that follow a match. The
// program's own are DefaultGamePlayNetwork(); tests put in their own. Empty members leave their
// branch out.
struct GamePlayNetwork {
    // Polls the session once. The text of the information box that ends the match ("PEER
    // DISCONNECTED", "DESYNC AT FRAME n"), or empty while the match may go on.
    std::function<std::string(FrontEnd&)> poll;
    // The session leaves the match for the time between matches.
    std::function<void(FrontEnd&)> finishMatch;
    // The rematch lobby for the finished game when the active controller is a network one at
    // its game over; null otherwise.
    std::function<std::unique_ptr<AppState>(FrontEnd&, Game&)> makeRematch;
    // The statistics screen for the game's recorder (null when this build has none).
    std::function<std::unique_ptr<AppState>(FrontEnd&, Game&, bool network)> makeStats;
};

GamePlayNetwork DefaultGamePlayNetwork();

// The active controller's spectator view, drawn into the 640x400 screen only while a window
// shows that screen.
void DrawSpectatorScreen(FrontEnd& fe);

class GamePlayState : public AppState {
public:
    GamePlayState() : network(DefaultGamePlayNetwork()) {}
    explicit GamePlayState(GamePlayNetwork network) : network(std::move(network)) {}

    void Enter() override;
    void OnEvent(const platform::Event& event) override;
    bool Update() override;
    void Draw() override;
    bool ShowsStateBelow() const override { return false; }
    bool UsesMenuPalette() const override { return false; }

    GamePlayNetwork network;
};
