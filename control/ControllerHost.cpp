/*
 * Keeps the one installed host and the neutral defaults used without it. Match code goes through
 * CurrentControllerHost and so needs no null check on the host, though it must still expect null
 * from operations that return objects.
 */
#include "control/ControllerHost.h"

#include "control/Controller.h"
#include "control/ReplayRecorder.h"
#include "game/SoundPlayer.h"
#include "game/Viewport.h"

namespace {
// Not owned: whoever installs a host must keep it alive until another one or null is set.
ControllerHost* controllerHost = nullptr;
}

bool ControllerHost::KeyPressed(int) { return false; }
void ControllerHost::ClearKeyPressed(int) {}
bool ControllerHost::KeyHeld(int) { return false; }
void ControllerHost::SetPendingMessage(const std::string&) {}
void ControllerHost::ShowMatchNotice(const std::string&) {}
std::shared_ptr<SoundPlayer> ControllerHost::ProgramSoundPlayer() { return nullptr; }
void ControllerHost::PreparePalettes(Game&) {}
void ControllerHost::DrawGame(Game&, ScreenSurface&, int, bool, bool) {}
void ControllerHost::DrawWeaponSelection(WeaponSelection&, ScreenSurface&, bool) {}
void ControllerHost::SetFade(ScreenSurface&, int) {}
std::shared_ptr<Viewport> ControllerHost::MakeSpectatorViewport(const ViewRect&) { return nullptr; }
WeaponSelectionPads* ControllerHost::WeaponSelectionGamepads() { return nullptr; }
std::shared_ptr<WormAI> ControllerHost::CreateAi(int, Worm&, const Settings&) { return nullptr; }
void ControllerHost::RunAi(WormAI&, Game&, Worm&) {}
std::unique_ptr<ReplayRecorder> ControllerHost::StartReplayRecording(const std::string&, Game&)
{
    return nullptr;
}

ControllerHost* GetControllerHost() { return controllerHost; }

void SetControllerHost(ControllerHost* host) { controllerHost = host; }

ControllerHost& CurrentControllerHost()
{
    // Built on first use and kept to the end of the program, so the returned reference stays
    // valid.
    static ControllerHost fallback;
    return controllerHost ? *controllerHost : fallback;
}

std::shared_ptr<SoundPlayer> MatchSoundPlayer(std::shared_ptr<SoundPlayer> given)
{
    if (given)
        return given;
    if (auto p = CurrentControllerHost().ProgramSoundPlayer())
        return p;
    // Sharing ownership with an empty pointer gives a non-null pointer that owns nothing, so the
    // global player is not deleted with the match.
    return std::shared_ptr<SoundPlayer>(std::shared_ptr<SoundPlayer>(), &CurrentSoundPlayer());
}

void DrawMatchFrame(Game& game, WeaponSelection* weaponSelection, int state, ScreenSurface& surface,
                    bool spectator, int fade)
{
    ControllerHost& host = CurrentControllerHost();
    // Without a selection object the game is drawn, even in the selection state.
    if (state == ControllerStateWeaponSelection && weaponSelection)
        host.DrawWeaponSelection(*weaponSelection, surface, spectator);
    else
        host.DrawGame(game, surface, state, spectator, false);
    host.SetFade(surface, fade);
}
