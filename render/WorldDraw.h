#pragma once
// The world-drawing steps the player view and the spectator view share (internal to render/).
// Every step draws at one pixel per level pixel with level position (0, 0) at (ox, oy).
#include <cstdint>

#include "render/Bitmap.h"
#include "render/ViewportDraw.h"

class Font;
class Game;
class Viewport;
class Worm;
struct BonusObject;
struct Common;
struct Settings;
struct WeaponType;
struct WObject;
struct WormWeapon;

namespace worlddraw {

inline constexpr int kHookSprite = 84;

inline int Px(int32_t fixed) { return fixed >> 16; }

// The worm at an index of the game's list; null outside it.
const Worm* WormAt(const Game& game, int index);
// The worm's selected weapon slot; null when the selection is outside the slots.
const WormWeapon* CurrentSlot(const Worm& w);
// The worm's frame in the worm sprite set.
int WormFrame(const Worm& w);
// Whether a bonus shows this frame (it flickers near its end).
bool BonusShown(const Game& game, const BonusObject& b);
// The small-sprite frame of a bonus; -1 for an unknown kind.
int BonusSprite(const Common& common, const BonusObject& b);
// The small-sprite frame of a weapon object.
int WObjectFrame(const WObject& o, const WeaponType& t);

struct WorldContext {
    Viewport& view;  // its generator draws the laser-sight dots
    const Game& game;
    const Common& common;
    const Settings& settings;
    Bitmap& bitmap;
    int ox, oy;
    LevelView levelView;
    AiDebugDrawer aiDrawer;  // the bots' marks, drawn into aiTarget with the same origin
    Bitmap& aiTarget;
};

// The level, then the zone frame in the zone mode.
void DrawLevelAndZone(const WorldContext& c);
// A worm waiting to spawn: its dithered sprite at the spawn point while it holds change (when
// the settings allow viewing it).
bool WaitingToSpawn(const Worm& w);
void DrawSpawnPreview(const WorldContext& c, const Worm& w);
// Shadows (when on), objects, then the visible worms with sights, ropes and fire cones.
void DrawObjectsAndWorms(const WorldContext& c);
// A visible worm's crosshair, and its weapon's name while it holds change.
void DrawCrosshair(const WorldContext& c, const Worm& w);
void DrawParticles(const WorldContext& c);

// HUD parts of one worm at x on a bitmap `scale` times 320 wide: health and ammo bars, the
// reloading text and the kills line; then (after the caller's own lines) lives or the timer.
void DrawHudStatus(Bitmap& b, const Font& font, const Game& game, const Worm& w, int x, int scale);
void DrawHudModeLine(Bitmap& b, const Font& font, const Game& game, const Worm& w, int x, int scale);

}  // namespace worlddraw
