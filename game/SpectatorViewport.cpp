/*
 * Fits one camera around all the worms. Each Process call takes the bounding box of their
 * positions, widens it by the margin, derives a 16.16 zoom from render size over box size, and
 * centres the view on the box before the base class adds shake and applies the limits. The zoom
 * and the view size both depend on the render size, so that has to be set before Process runs.
 */
#include "game/SpectatorViewport.h"

#include <algorithm>
#include <limits>

#include "game/Game.h"
#include "game/Worm.h"

SpectatorViewport::SpectatorViewport(ViewRect r)
{
    rect = r;
    centerX = (r.x2 - r.x1) >> 1;
    centerY = (r.y2 - r.y1) >> 1;
    wormIdx = 0;
    bannerY = -8;
}

SpectatorViewport::SpectatorViewport(const SpectatorViewport& other)
    : Viewport(other),
      zoom(other.zoom),
      renderWidth(other.renderWidth),
      renderHeight(other.renderHeight),
      prevBannerY(other.prevBannerY),
      prevRenderWidth(other.prevRenderWidth),
      prevRenderHeight(other.prevRenderHeight)
{}

// Assignment leaves the target's own offscreen picture in place; a copy-constructed view starts
// with none.
SpectatorViewport& SpectatorViewport::operator=(const SpectatorViewport& other)
{
    if (this == &other)
        return *this;
    Viewport::operator=(other);
    zoom = other.zoom;
    renderWidth = other.renderWidth;
    renderHeight = other.renderHeight;
    prevBannerY = other.prevBannerY;
    prevRenderWidth = other.prevRenderWidth;
    prevRenderHeight = other.prevRenderHeight;
    return *this;
}

std::shared_ptr<Viewport> SpectatorViewport::Clone() const
{
    return std::make_shared<SpectatorViewport>(*this);
}

int32_t SpectatorViewport::FixedRatio(int64_t a, int64_t b)
{
    if (b <= 0)
        return 0;
    // 640 over 1280 gives 32768, half size. The upper clamp stops a tiny divisor from overflowing
    // the 32-bit result.
    int64_t r = (a << 16) / b;
    return static_cast<int32_t>(std::clamp<int64_t>(r, 0, std::numeric_limits<int32_t>::max()));
}

int32_t SpectatorViewport::ScaledDown(int32_t size) const
{
    if (zoom <= 0)
        return size;
    int64_t v = (static_cast<int64_t>(size) << 16) / zoom;
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

void SpectatorViewport::Process(Game& game)
{
    const int32_t levelW = game.level.width, levelH = game.level.height;
    int32_t minX = levelW, minY = levelH, maxWX = 0, maxWY = 0;
    for (const auto& w : game.worms) {
        if (!w)
            continue;
        int32_t wx = w->pos.x >> 16, wy = w->pos.y >> 16;
        minX = std::min(minX, wx);
        minY = std::min(minY, wy);
        maxWX = std::max(maxWX, wx);
        maxWY = std::max(maxWY, wy);
    }
    // A single worm gives a span of 120, the margin on both sides. With no worms the box is
    // inverted, so the floor of 1 keeps the span positive.
    int64_t spanX = std::max<int64_t>(int64_t(maxWX) - minX + 2 * kMargin, 1);
    int64_t spanY = std::max<int64_t>(int64_t(maxWY) - minY + 2 * kMargin, 1);

    int32_t r = std::min(FixedRatio(renderWidth, spanX), FixedRatio(renderHeight, spanY));
    int32_t m =
        std::min(FixedRatio(renderWidth, std::max(levelW, 1)), FixedRatio(renderHeight, std::max(levelH, 1)));
    // The lower bound m shows the whole level. A 504x350 level on a 640x400 surface gives m =
    // 74898, above kZoomOne, so that becomes the one zoom allowed.
    zoom = std::clamp(r, m, std::max(m, kZoomOne));
    if (zoom <= 0)
        zoom = 1;  // a surface of no pixels: keep the divisions defined

    int32_t viewW = ViewWidth(), viewH = ViewHeight();
    // Without worms the starting values of the box put this midpoint at the middle of the level.
    x = (minX + maxWX) / 2 - viewW / 2;
    y = (minY + maxWY) / 2 - viewH / 2;

    maxX = std::max(levelW - viewW, 0);
    maxY = std::max(levelH - viewH, 0);
    ApplyShakeAndClamp();

    for (size_t i = 0; i < 2 && i < game.worms.size(); ++i)
        if (game.worms[i] && game.worms[i]->killedTimer == Worm::kStartKilledTimer)
            bannerY = -8;
}
