// What the controllers reach of the front end.
#include "app/FrontEnd.h"

#include "game/Game.h"
#include "game/WeaponSelection.h"
#include "render/ScreenSurface.h"
#include "render/ViewportDraw.h"
#include "ui/WeaponSelectionDraw.h"

namespace {

// The weapon selection's view of a player's gamepad.
class FrontEndPads : public WeaponSelectionPads {
public:
    explicit FrontEndPads(FrontEnd& fe) : fe(fe) {}
    bool StickLeftHeld(int player) override {
        GamepadState* pad = Pad(player);
        return pad && pad->axisHeld[2 * platform::GamepadAxisLeftX + 1];
    }
    bool StickRightHeld(int player) override {
        GamepadState* pad = Pad(player);
        return pad && pad->axisHeld[2 * platform::GamepadAxisLeftX];
    }
    bool TakeUpPress(int player) override { return TakeDirection(player, platform::GamepadButtonDpadUp); }
    bool TakeDownPress(int player) override { return TakeDirection(player, platform::GamepadButtonDpadDown); }
    bool TakeFirePress(int player) override {
        GamepadState* pad = Pad(player);
        if (!pad || !pad->buttonPressed[platform::GamepadButtonSouth]) return false;
        pad->buttonPressed[platform::GamepadButtonSouth] = false;
        return true;
    }

private:
    GamepadState* Pad(int player) {
        int slot = fe.FindPlayerGamepad(player);
        if (slot < 0 || slot >= static_cast<int>(fe.gamepads.size())) return nullptr;
        return &fe.gamepads[static_cast<std::size_t>(slot)];
    }
    // The D-pad button's latch or its stick direction's latch; both are cleared.
    bool TakeDirection(int player, int button) {
        GamepadState* pad = Pad(player);
        if (!pad) return false;
        int dir = DpadStickDirection(button);
        bool pressed = pad->buttonPressed[button] || (dir >= 0 && pad->axisPressed[dir]);
        if (pressed) {
            pad->buttonPressed[button] = false;
            if (dir >= 0) pad->axisPressed[dir] = false;
        }
        return pressed;
    }
    FrontEnd& fe;
};

}  // namespace

FrontEndControllerHost::FrontEndControllerHost(FrontEnd& frontEnd)
    : fe(frontEnd), pads(std::make_unique<FrontEndPads>(frontEnd)) {}

FrontEndControllerHost::~FrontEndControllerHost() = default;

bool FrontEndControllerHost::KeyPressed(int scancode) {
    return fe.KeyLatched(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
}

void FrontEndControllerHost::ClearKeyPressed(int scancode) {
    fe.ConsumeKey(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
}

bool FrontEndControllerHost::KeyHeld(int scancode) {
    return fe.KeyHeld(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
}

void FrontEndControllerHost::SetPendingMessage(const std::string& text) { fe.pendingNotice = text; }

std::shared_ptr<SoundPlayer> FrontEndControllerHost::ProgramSoundPlayer() { return fe.soundPlayer; }

void FrontEndControllerHost::PreparePalettes(Game& game) {
    if (fe.screen320) game.PreparePalettes(*fe.screen320);
    if (fe.screen640) game.PreparePalettes(*fe.screen640);
}

void FrontEndControllerHost::DrawGame(Game& game, ScreenSurface& surface, int state, bool spectator,
                                      bool replay) {
    ::DrawGame(game, surface, state, spectator, replay);
}

void FrontEndControllerHost::DrawWeaponSelection(WeaponSelection& selection, ScreenSurface& surface,
                                                 bool spectator) {
    ::DrawWeaponSelection(selection, surface, spectator);
}

void FrontEndControllerHost::SetFade(ScreenSurface& surface, int fade) { surface.fade = fade; }

WeaponSelectionPads* FrontEndControllerHost::WeaponSelectionGamepads() { return pads.get(); }
