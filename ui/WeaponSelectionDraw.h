#pragma once

class ScreenSurface;
class WeaponSelection;

// The weapon selection on the 320x200 surface (each view's menu over the match picture) or, with
// `spectator`, on the 640x400 spectator surface (title block, level miniature, both menus).
void DrawWeaponSelection(WeaponSelection& selection, ScreenSurface& surface, bool spectator);
