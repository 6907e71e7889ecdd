// What the controllers reach of the front end.
#include "app/FrontEnd.h"

#include "ai/AiHost.h"
#include "control/ReplayFile.h"
#include "game/Game.h"
#include "game/SpectatorViewport.h"
#include "game/WeaponSelection.h"
#include "render/ScreenSurface.h"
#include "render/SpectatorDraw.h"
#include "render/ViewportDraw.h"
#include "ui/WeaponSelectionDraw.h"
#include "ui/WeaponSelectionPads.h"

// Carries out what controllers ask of the front end, partly on the front end's own fields and
// partly through the free functions for drawing, AI and replays. Key queries come in as scancodes
// and are turned into key codes first. The object holds a reference, so the front end must outlive
// it. The gamepad helper asks for a player's slot through a callback, because slots change as pads
// come and go.
FrontEndControllerHost::FrontEndControllerHost(FrontEnd& frontEnd)
    : fe(frontEnd),
      pads(std::make_unique<GamepadWeaponPads>(
          frontEnd.gamepads, [&frontEnd](int player) { return frontEnd.FindPlayerGamepad(player); }))
{}

FrontEndControllerHost::~FrontEndControllerHost() = default;

bool FrontEndControllerHost::KeyPressed(int scancode)
{
    return fe.KeyLatched(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
}

void FrontEndControllerHost::ClearKeyPressed(int scancode)
{
    fe.ConsumeKey(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
}

bool FrontEndControllerHost::KeyHeld(int scancode)
{
    return fe.KeyHeld(static_cast<std::uint32_t>(ScancodeToKey(scancode)));
}

// One text is held at a time; a later one replaces it.
void FrontEndControllerHost::SetPendingMessage(const std::string& text) { fe.pendingNotice = text; }

void FrontEndControllerHost::ShowMatchNotice(const std::string& text)
{
    // Text and frame count are set together, so a second notice replaces the first and gets the
    // full time again.
    fe.matchNotice = text;
    fe.matchNoticeFrames = kMatchNoticeFrames;
}

std::shared_ptr<SoundPlayer> FrontEndControllerHost::ProgramSoundPlayer() { return fe.soundPlayer; }

void FrontEndControllerHost::PreparePalettes(Game& game)
{
    // Either surface may be absent, so each is tested by itself.
    if (fe.screen320)
        game.PreparePalettes(*fe.screen320);
    if (fe.screen640)
        game.PreparePalettes(*fe.screen640);
}

void FrontEndControllerHost::DrawGame(Game& game, ScreenSurface& surface, int state, bool spectator,
                                      bool replay)
{
    // The leading colons below matter: this method has the same parameters as the free function,
    // so a plain call would call itself without end.
    if (spectator)
        DrawSpectatorGame(game, surface, state, replay);
    else
        ::DrawGame(game, surface, state, false, replay);
}

std::shared_ptr<Viewport> FrontEndControllerHost::MakeSpectatorViewport(const ViewRect& rect)
{
    return std::make_shared<SpectatorViewport>(rect);
}

// Here too the colons reach the free function instead of recursing into this method.
void FrontEndControllerHost::DrawWeaponSelection(WeaponSelection& selection, ScreenSurface& surface,
                                                 bool spectator)
{
    ::DrawWeaponSelection(selection, surface, spectator);
}

// Only stores the level; the pixels are darkened when the surface is presented.
void FrontEndControllerHost::SetFade(ScreenSurface& surface, int fade) { surface.fade = fade; }

// The pads stay owned by this object; the caller must not delete them.
WeaponSelectionPads* FrontEndControllerHost::WeaponSelectionGamepads() { return pads.get(); }

std::shared_ptr<WormAI> FrontEndControllerHost::CreateAi(int controller, Worm& worm, const Settings& settings)
{
    return CreateWormAi(controller, worm, settings);
}

void FrontEndControllerHost::RunAi(WormAI& ai, Game& game, Worm& worm) { RunWormAi(ai, game, worm); }

std::unique_ptr<ReplayRecorder> FrontEndControllerHost::StartReplayRecording(const std::string& fileName,
                                                                             Game& game)
{
    return MakeReplayRecorder(fe.writeRoot, fileName, game);
}
