/*
 * Moves a thrown rope's hook by one frame and applies its pull. The position is stepped and
 * clamped first, then tested against the other worms and the terrain; the result decides where the
 * force goes. A hanging hook pulls its owner, a loose one is drawn back itself.
 */
#include "game/Ninjarope.h"

#include <algorithm>

#include "game/ExplosionHelpers.h"
#include "game/Game.h"
#include "game/Math.h"
#include "game/NObject.h"
#include "game/Worm.h"
#include "tc/Common.h"

using namespace objdetail;

void Ninjarope::Process(Worm& owner, Game& game)
{
    if (!out)
        return;
    const Common& common = *game.common;
    const Level& level = game.level;

    pos.x += vel.x;
    pos.y += vel.y;
    // Kept inside the level before any pixel is read.
    pos.x = std::clamp(pos.x, 0, std::max(0, level.width - 1) << 16);
    pos.y = std::clamp(pos.y, 0, std::max(0, level.height - 1) << 16);

    const int rx = pos.x >> 16, ry = pos.y >> 16;

    // Looked up afresh each frame; the first worm hit in list order wins.
    attachedWorm = -1;
    for (size_t i = 0; i < game.worms.size(); ++i) {
        const Worm& w = *game.worms[i];
        if (&w != &owner && HitTest(game, rx, ry, 1, w)) {
            attachedWorm = static_cast<int32_t>(i);
            break;
        }
    }

    IVec2 force{Shl(pos.x - owner.pos.x, common.C(Constant::NRForceShlX)),
                Shl(pos.y - owner.pos.y, common.C(Constant::NRForceShlY))};
    int divX = common.C(Constant::NRForceDivX), divY = common.C(Constant::NRForceDivY);
    force.x = divX != 0 ? force.x / divX : 0;
    force.y = divY != 0 ? force.y / divY : 0;

    int dx = rx - (owner.pos.x >> 16), dy = ry - (owner.pos.y >> 16);
    curLen = Shl(static_cast<int32_t>(VectorLength(dx, dy) + 1), common.C(Constant::NRForceLenShl));
    // Divisor for the pulls below, kept from being 0.
    const int32_t len = curLen != 0 ? curLen : 1;

    // The outermost pixels hold the hook like solid ground: at width 100, rx 0 and 99 both do.
    // Terrain wins over a worm hit in the same frame, and that worm is then not pulled.
    if (rx < 1 || rx > level.width - 2 || ry < 1 || ry > level.height - 2 ||
        (level.Inside(rx, ry) && (level.Mat(rx, ry) & MaterialSolidMask))) {
        // Only on the frame of attaching, so a length changed since then is kept.
        if (!attached) {
            length = common.C(Constant::NRAttachLength);
            attached = true;
            if (level.Inside(rx, ry) && (level.Mat(rx, ry) & MaterialDirtMask) &&
                common.nobjects.size() > 2) {
                int colour = level.Pixel(rx, ry);
                for (int i = 0; i < 11; ++i) {
                    int angle = static_cast<int>(game.rand.Next(128));
                    NObject::CreateDirected(common.nobjects[2], game, angle, IVec2{}, pos, colour,
                                            owner.index, nullptr);
                }
            }
        }
        vel = IVec2{};
    } else if (attachedWorm >= 0) {
        Worm& w = *game.worms[static_cast<size_t>(attachedWorm)];
        if (!attached) {
            length = common.C(Constant::NRAttachLength);
            attached = true;
        }
        if (length < curLen) {
            w.vel.x -= force.x / len;
            w.vel.y -= force.y / len;
        }
        // The hook rides on the worm: the next frame's step starts from the worm's position and
        // speed.
        pos = w.pos;
        vel = w.vel;
    } else {
        // Lets go once neither holds it; gravity applies in this same frame.
        attached = false;
    }

    if (!attached) {
        vel.y += common.C(Constant::NinjaropeGravity);
        if (length < curLen) {
            vel.x -= force.x / len;
            vel.y -= force.y / len;
        }
    } else if (length < curLen) {
        owner.vel.x += force.x / len;
        owner.vel.y += force.y / len;
    }
}
