#pragma once
// The bot interface. Before each frame a bot looks at the Game and sets its worm's
// controlStates (bits 0..6 up, down, left, right, fire, change, jump; left and right together
// dig). A bot decides from the Game and its own seeded generator only, so matches with bots stay
// deterministic.
#include <cstdint>

#include "game/Worm.h"

class Game;

// Where a bot draws its debugging marks: palette colours at pixel positions, clipped by the
// target.
class AiDebugCanvas {
public:
    virtual ~AiDebugCanvas() = default;
    virtual void PutPixel(int x, int y, int colour) = 0;
};

class WormAI {
public:
    virtual ~WormAI() = default;

    // Sets the worm's controlStates for the coming frame.
    virtual void Process(Game& game, Worm& worm) = 0;
    // Debugging marks for a canvas whose level origin is (x, y). Nothing by default.
    virtual void DrawDebug(const Game& game, const Worm& worm, AiDebugCanvas& canvas, int x, int y);
};

// A bitmap type with PutPixel(x, y, colour) (clipped) as a canvas.
template <class BitmapT> class BitmapAiCanvas final : public AiDebugCanvas {
public:
    explicit BitmapAiCanvas(BitmapT& bitmap) : bitmap(bitmap) {}
    void PutPixel(int x, int y, int colour) override { bitmap.PutPixel(x, y, colour); }

private:
    BitmapT& bitmap;
};

// The worm's bot marks into a bitmap (nothing for a worm without a bot). Its instance for the
// drawing code's Bitmap fits that code's debug-drawer hook.
template <class BitmapT>
void DrawWormAiDebug(const Game& game, const Worm& worm, BitmapT& bitmap, int x, int y)
{
    if (!worm.ai)
        return;
    BitmapAiCanvas<BitmapT> canvas(bitmap);
    worm.ai->DrawDebug(game, worm, canvas, x, y);
}
