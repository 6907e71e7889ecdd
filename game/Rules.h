#pragma once

// Game-mode rules, bonuses, damage and healing. These are the match operations of Game
// (Game::DamageWorm and friends forward here, or call these directly).
// Modes: 0 Kill'em All, 1 Game of Tag, 2 Holdazone, 3 Scales of Justice.

#include <cstdint>

class Game;
class Worm;

enum GameMode : int32_t {
    GMKillEmAll = 0,
    GMGameOfTag = 1,
    GMHoldazone = 2,
    GMScalesOfJustice = 3,
};

// Health, lives, kills, visibility, killed timer and weapon slot of every worm (timer kept).
void ResetWorms(Game& game);
// Match start: Begin sound, particle list sized to bloodParticleMax, stats, Holdazone zone.
void StartGame(Game& game);
bool IsGameOver(const Game& game);

// `attacker` is a worm index or -1.
void DamageWorm(Game& game, Worm& worm, int amount, int attacker);
void GiveHealth(Game& game, Worm& worm, int amount);
// A health bonus: GiveHealth, and in Scales of Justice the amount is taken from the others.
void HealWorm(Game& game, Worm& worm, int amount);

void SpawnBonus(Game& game);
void RelocateZone(Game& game);
bool CheckSpawnArea(const Game& game, int enemyX, int enemyY, int lastX, int lastY, int x, int y);

// The per-frame Game of Tag or Holdazone step (after the frame counter was raised).
void ProcessGameMode(Game& game);
