#pragma once
// Drawing the spectator view: the zoomed picture of the match with every worm's HUD.
#include "render/ViewportDraw.h"

class Game;
class ScreenSurface;
class Viewport;

// Draws a SpectatorViewport into the whole surface (other views draw nothing). With the surface
// set up for direct presentation (its spectatorActive flag), the picture is handed to the
// presenter as the surface's level layer and the surface carries only the HUD over transparent
// pixels, of which only the HUD bands are cleared from frame to frame.
void DrawSpectatorViewport(Viewport& view, const Game& game, ScreenSurface& surface, int controllerState,
                           bool replayInfo);

// The bots' debugging marks in the spectator view at one pixel per level pixel or more (the
// same kind of drawer as SetAiDebugDrawer's); none by default.
void SetSpectatorAiDebugDrawer(AiDebugDrawer drawer);

// Makes DrawSpectatorViewport the drawer of spectator views (SetSpectatorViewDrawer).
void InstallSpectatorDrawing();

// The whole spectator frame: the frame's palette, then every spectator view of the game. The
// surface is cleared first only when it is not presented directly (a direct surface keeps its
// transparent HUD layer, which the view clears band by band).
void DrawSpectatorGame(const Game& game, ScreenSurface& surface, int controllerState, bool replay);
