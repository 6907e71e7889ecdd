#pragma once
// Drawing a running match: the frame's palette, the player views with their HUD.
class Bitmap;
class Game;
class ScreenSurface;
class Viewport;
class Worm;

// A bot's debugging marks, drawn into a bitmap whose level origin is at (offsetX, offsetY).
// Installed by the program (the bots live above the drawing code); none by default.
using AiDebugDrawer = void (*)(const Game& game, const Worm& worm, Bitmap& bitmap, int offsetX, int offsetY);
void SetAiDebugDrawer(AiDebugDrawer drawer);

// Draws a view of another kind (the spectator view); none by default.
using ViewDrawer = void (*)(Viewport& view, const Game& game, ScreenSurface& surface, int controllerState,
                            bool replayInfo);
void SetSpectatorViewDrawer(ViewDrawer drawer);

// The working palette of a frame: the source palette, its colour animations rotated by
// frameCount >> 3 and the screen flash; then the 32-bit palette.
void PrepareFramePalette(const Game& game, ScreenSurface& surface);

// One player view and its HUD. The view's own generator draws the laser-sight dots.
void DrawPlayerViewport(Viewport& view, const Game& game, ScreenSurface& surface, int controllerState,
                        bool replayInfo);

// The whole frame: palette, clear to colour 0, then every player view (or every spectator view).
void DrawGame(const Game& game, ScreenSurface& surface, int controllerState, bool spectator, bool replay);
