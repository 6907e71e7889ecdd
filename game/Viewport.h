#pragma once
// One player's camera onto the match. Its state is part of the match state: copied with the
// Game, written into the record and restored by snapshots. Shake offsets come from the view's
// own generator, never from the Game's.
#include <cstdint>
#include <memory>

#include "game/Rand.h"

class Game;

inline constexpr uint32_t kViewportSeed = 4919;

// A screen rectangle; x2 and y2 are exclusive.
struct ViewRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    int32_t Width() const { return x2 - x1; }
    int32_t Height() const { return y2 - y1; }
    bool operator==(const ViewRect&) const = default;
};

class Viewport {
public:
    enum class Kind { Player, Spectator };

    int32_t x = 0, y = 0;        // level pixel shown at the view's top-left corner
    int32_t shake = 0;           // 16.16 pixels
    int32_t maxX = 0, maxY = 0;  // level size minus view size, recomputed every frame
    int32_t centerX = 79, centerY = 79;
    int32_t wormIdx = -1;  // followed worm, negative none
    int32_t bannerY = -8;  // -8 hidden .. 2 fully shown
    ViewRect rect;
    Rand rand{kViewportSeed};

    Viewport() = default;
    // A player view over `rect` following worm `wormIdx`.
    Viewport(ViewRect rect, int32_t wormIdx);
    virtual ~Viewport() = default;
    Viewport(const Viewport&) = default;
    Viewport& operator=(const Viewport&) = default;

    virtual Kind GetKind() const { return Kind::Player; }
    // A copy of the same dynamic type (fields and generator).
    virtual std::shared_ptr<Viewport> Clone() const;
    // One camera step, after the worms and ropes have moved.
    virtual void Process(Game& game);

    // Level position strictly inside the visible level area (explosion shake test).
    bool Sees(int32_t px, int32_t py) const
    {
        return x < px && px < x + rect.Width() && y < py && py < y + rect.Height();
    }
    // Raises shake to at least `amount` pixels (shifted to 16.16).
    void RaiseShake(int32_t amount);

protected:
    // Shake offset and clamp to 0..maxX, 0..maxY (steps 4 and 5 of the camera step).
    void ApplyShakeAndClamp();
};
