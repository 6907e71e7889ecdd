#pragma once
// The spectator's camera: zooms and pans so that every worm stays in sight with a margin,
// between the whole level and one screen pixel per level pixel. Its camera fields are match
// state like a player view's; the picture it is drawn into belongs to the drawing side.
#include <cstdint>
#include <memory>

#include "game/Viewport.h"

class Bitmap;

class SpectatorViewport : public Viewport {
public:
    static constexpr int32_t kZoomOne = 65536;  // zoom is 16.16 screen pixels per level pixel
    static constexpr int32_t kMargin = 60;      // level pixels kept around the worms

    // The drawing side's picture of the view; not copied with the viewport.
    std::shared_ptr<Bitmap> offscreen;
    int32_t zoom = kZoomOne;
    int32_t renderWidth = 640, renderHeight = 400;  // size of the surface of the last draw
    int32_t prevBannerY = -8;
    int32_t prevRenderWidth = -1, prevRenderHeight = -1;

    explicit SpectatorViewport(ViewRect rect);
    SpectatorViewport(const SpectatorViewport& other);
    SpectatorViewport& operator=(const SpectatorViewport& other);

    Kind GetKind() const override { return Kind::Spectator; }
    std::shared_ptr<Viewport> Clone() const override;
    void Process(Game& game) override;

    // Level pixels across and down that the render size shows at the current zoom.
    int32_t ViewWidth() const { return ScaledDown(renderWidth); }
    int32_t ViewHeight() const { return ScaledDown(renderHeight); }

    // (a << 16) / b for positive b, in 64 bits; 0 when b is not positive.
    static int32_t FixedRatio(int64_t a, int64_t b);

private:
    int32_t ScaledDown(int32_t size) const;
};
