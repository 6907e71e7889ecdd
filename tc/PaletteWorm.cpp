/*
 * Feeds worm settings into the palette's colour-slot writer; a player whose settings pointer is
 * null is skipped, so that slot keeps its colours.
 */
#include "config/Settings.h"
#include "tc/Palette.h"

void Palette::SetWormColors(int slot, const WormSettings& worm, bool modern)
{
    const int rgb[3] = {worm.rgb[0], worm.rgb[1], worm.rgb[2]};
    SetWormColors(slot, rgb, modern);
}

void Palette::SetAllWormColors(const Settings& settings, bool modern)
{
    for (int slot = 0; slot < 2; ++slot)
        if (settings.worms[slot])
            SetWormColors(slot, *settings.worms[slot], modern);
}
