#pragma once
// The screen under which a match runs: it drives the active controller once per frame, passes
// input on to it, draws it into both screens and hands on when the match is over.
#include "ui/AppState.h"

class GamePlayState : public AppState {
public:
    void Enter() override;
    void OnEvent(const platform::Event& event) override;
    bool Update() override;
    void Draw() override;
    bool ShowsStateBelow() const override { return false; }
    bool UsesMenuPalette() const override { return false; }
};
