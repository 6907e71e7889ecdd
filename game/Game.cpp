/*
 * Builds a match around shared common data, settings and sound, advances it one frame at a time
 * and tears it down again. ProcessFrame drives the rest: the views' shake and banners, the
 * bonuses, object pools and particles, then the worms, ropes, game mode and views, all working on
 * this one Game. The order is part of the result, because later steps see the state earlier ones
 * left. The game-mode members only pass the Game on to free functions.
 */
#include "game/Game.h"

#include <cassert>
#include <ctime>

#include "config/Settings.h"
#include "game/Rules.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"
#include "game/Viewport.h"

namespace {

// Puts a NullSoundPlayer in place of a null player, so the constructor always ends up with a
// player to use.
std::shared_ptr<SoundPlayer> OrSilent(std::shared_ptr<SoundPlayer> player)
{
    return player ? std::move(player) : std::make_shared<NullSoundPlayer>();
}

}  // namespace

// Members are set in the order Game.h declares them: previousGlobalSound is read before the body
// installs the new player, and level is built from common, which must not be null. Null settings
// become defaults.
Game::Game(std::shared_ptr<Common> common_, std::shared_ptr<Settings> settings_,
           std::shared_ptr<SoundPlayer> soundPlayer_, bool becomeGlobalSound,
           std::optional<uint32_t> clockSeed)
    : common(std::move(common_)),
      soundPlayer(OrSilent(std::move(soundPlayer_))),
      previousGlobalSound(GetGlobalSoundPlayer()),
      isGlobalSound(becomeGlobalSound),
      settings(settings_ ? std::move(settings_) : std::make_shared<Settings>()),
      statsRecorder(std::make_shared<NormalStatsRecorder>(kDefaultLevelWidth, kDefaultLevelHeight)),
      level(*common),
      rand(kGameSeed)
{
    rand.last = 0;
    particleCapacity = 1;
    particles.assign(1, BObject{});
    particleCount = 0;
    if (becomeGlobalSound)
        SetGlobalSoundPlayer(soundPlayer.get());
    rand.Seed(clockSeed ? *clockSeed : static_cast<uint32_t>(std::time(nullptr)));
    rand.last = 0;
}

Game::~Game()
{
    ClearViewports();
    ClearWorms();
    if (soundPlayer)
        soundPlayer->SetMuted(false);
    // Puts the earlier player back only while this match's own is still installed; one set since
    // then stays. The saved pointer is raw, so the earlier player has to outlive this match.
    if (isGlobalSound && GetGlobalSoundPlayer() == soundPlayer.get())
        SetGlobalSoundPlayer(previousGlobalSound);
}

Game::Game(const Game& other) = default;
Game& Game::operator=(const Game& other) = default;

void Game::AddViewport(std::shared_ptr<Viewport> view)
{
    if (view)
        viewports.push_back(std::move(view));
}

void Game::AddSpectatorViewport(std::shared_ptr<Viewport> view)
{
    if (view)
        spectatorViewports.push_back(std::move(view));
}

void Game::ClearViewports()
{
    viewports.clear();
    spectatorViewports.clear();
}

void Game::AddWorm(std::shared_ptr<Worm> worm)
{
    if (worm)
        worms.push_back(std::move(worm));
}

void Game::ClearWorms() { worms.clear(); }

BObject* Game::AllocateParticle()
{
    if (particleCapacity == 0 || particles.empty())
        return nullptr;
    // When full, the last live entry is handed out again, so its old contents give way and the
    // count stays put.
    if (particleCount >= particleCapacity || particleCount >= particles.size())
        return &particles[particleCount - 1];
    return &particles[particleCount++];
}

void Game::RemoveParticle(uint64_t i)
{
    if (i >= particleCount)
        return;
    // Order is not kept: removing entry 1 of four live ones puts entry 3 in place 1.
    particles[i] = particles[particleCount - 1];
    --particleCount;
}

namespace {

// Moves bannerY one step towards 2 or back towards -8. ProcessFrame calls it on even frames only,
// so the ten steps of a full slide take about 20 frames.
void MoveBanner(Viewport& view, bool show)
{
    if (show) {
        if (view.bannerY < 2)
            ++view.bannerY;
    } else if (view.bannerY > -8) {
        --view.bannerY;
    }
}

}  // namespace

void Game::ProcessFrame()
{
    // Positions change only through the pools, which keep their indices.
    assert(wobjects.IndexMatches() && nobjects.IndexMatches());
    statsRecorder->BeginFrame(*this);

    if (screenFlash > 0)
        --screenFlash;

    for (auto& view : viewports)
        if (view->shake > 0)
            view->shake -= 4000;
    for (auto& view : spectatorViewports)
        if (view->shake > 0)
            view->shake -= 4000;

    bonuses.ProcessAll(*this);

    if ((frameCount & 1) == 0) {
        for (auto& view : viewports) {
            int idx = view->wormIdx;
            if (idx >= 0 && static_cast<size_t>(idx) < worms.size())
                MoveBanner(*view, worms[idx]->killedTimer > 16);
        }
        for (auto& view : spectatorViewports) {
            bool show = false;
            for (size_t i = 0; i < 2 && i < worms.size(); ++i)
                show = show || worms[i]->killedTimer > 16;
            MoveBanner(*view, show);
        }
    }

    sobjects.ProcessAll(*this);
    wobjects.ProcessAll(*this);
    nobjects.ProcessAll(*this);

    // i advances only when the particle lives on: removal moves the last one into place i, and
    // that one still needs its step.
    for (uint64_t i = 0; i < particleCount;) {
        if (particles[i].Process(*this))
            ++i;
        else
            RemoveParticle(i);
    }

    // Counted here, so the objects above saw the old frame number and the worms, mode and views
    // below see the new one.
    ++frameCount;

    if (!common->H(Hack::BonusDisable) && settings->maxBonuses > 0) {
        // The number is drawn only when bonuses are on, so two runs stay in step only if they
        // agree on these settings.
        if (rand.Next(static_cast<uint32_t>(common->C(Constant::BonusDropChance))) == 0)
            SpawnBonus();
    }

    for (auto& worm : worms)
        worm->Process(*this);
    for (auto& worm : worms)
        worm->ninjarope.Process(*worm, *this);

    ProcessGameModeFrame();

    for (auto& view : viewports)
        view->Process(*this);
    for (auto& view : spectatorViewports)
        view->Process(*this);

    // Copied after all other processing, so during the next frame prevControlStates holds this
    // frame's controls.
    for (auto& worm : worms)
        worm->prevControlStates = worm->controlStates;

    statsRecorder->EndFrame(*this);
    assert(wobjects.IndexMatches() && nobjects.IndexMatches());
}

void Game::PreparePalettes(SourcePalettes& palettes) const
{
    palettes.classicPalette = level.origpal;
    palettes.modernPalette = level.ownPalette ? level.origpal : common->modernPalette;
    for (auto& worm : worms) {
        if ((worm->index == 0 || worm->index == 1) && worm->settings) {
            palettes.classicPalette.SetWormColors(worm->index, *worm->settings, false);
            palettes.modernPalette.SetWormColors(worm->index, *worm->settings, true);
        }
    }
}

Worm* Game::WormForKey(int key, int& control) const
{
    if (key < 0)
        return nullptr;
    // Low codes are looked up in the bindings of worms whose inputDevice is 0; the first worm that
    // matches wins.
    if (key < 1024) {
        for (auto& worm : worms) {
            if (!worm->settings || worm->settings->inputDevice != 0)
                continue;
            for (int i = 0; i < 8; ++i) {
                if (worm->settings->controlsEx[i] == static_cast<uint32_t>(key)) {
                    control = i;
                    return worm.get();
                }
            }
        }
        return nullptr;
    }
    // From 1024 on, the code itself holds worm and control: 1037 gives k = 13, thus worm 1 and
    // control 5.
    int k = key - 1024;
    if (static_cast<size_t>(k >> 3) < worms.size()) {
        control = k & 7;
        return worms[k >> 3].get();
    }
    return nullptr;
}

void Game::ClearControls()
{
    for (auto& worm : worms)
        worm->controlStates &= ~0x7fu;
}

// Game-mode operations live in Rules.cpp as free functions.
void Game::ResetWorms() { ::ResetWorms(*this); }
void Game::StartGame() { ::StartGame(*this); }
bool Game::IsGameOver() const { return ::IsGameOver(*this); }
void Game::DamageWorm(Worm& worm, int amount, int attacker) { ::DamageWorm(*this, worm, amount, attacker); }
void Game::HealWorm(Worm& worm, int amount) { ::HealWorm(*this, worm, amount); }
void Game::GiveHealth(Worm& worm, int amount) { ::GiveHealth(*this, worm, amount); }
void Game::SpawnBonus() { ::SpawnBonus(*this); }
void Game::RelocateZone() { ::RelocateZone(*this); }
bool Game::CheckSpawnArea(int enemyX, int enemyY, int lastX, int lastY, int x, int y) const
{
    return ::CheckSpawnArea(*this, enemyX, enemyY, lastX, lastY, x, y);
}
void Game::ProcessGameModeFrame() { ::ProcessGameMode(*this); }
bool Game::HitTest(int x, int y, int size, const Worm& worm) const
{
    return ::HitTest(*this, x, y, size, worm);
}
