#include "ui/GamePlayState.h"

#include <memory>
#include <string>

#include "control/Controller.h"
#include "render/ScreenSurface.h"
#include "ui/ModalBox.h"

void GamePlayState::Enter() {
    if (frontEnd->controller) frontEnd->controller->Focus();
}

void GamePlayState::OnEvent(const platform::Event& event) {
    frontEnd->ProcessEvent(event, frontEnd->controller.get());
}

bool GamePlayState::Update() {
    Controller* controller = frontEnd->controller.get();
    if (controller && controller->Process()) return true;

    // The match is over.
    if (!frontEnd->pendingNotice.empty()) {
        std::string notice = std::move(frontEnd->pendingNotice);
        frontEnd->pendingNotice.clear();
        frontEnd->ReplaceState(std::make_unique<InfoBoxState>(notice, 160, 100, true));
        return false;
    }
    return false;  // back to the menu
}

void GamePlayState::Draw() {
    Controller* controller = frontEnd->controller.get();
    ScreenSurface& main = *frontEnd->screen320;
    main.Clear();
    if (controller) controller->Draw(main, false);
    // The weapon selection lays the spectator screen out at full size.
    frontEnd->UpdateSpectatorScreenSize(controller && controller->InWeaponSelection());
    ScreenSurface& spectator = *frontEnd->screen640;
    // Shown over its own level picture, the spectator screen is a transparent HUD layer.
    if (spectator.spectatorActive) spectator.bitmap.ClearToZero();
    else spectator.Clear();
    if (controller) controller->Draw(spectator, true);
}
