#pragma once
// Integer geometry for the bots: directions as 16.16 fractions of the game's 128 directions per
// turn, a logistic curve in fixed point, and the line-of-sight sum over level pixels. The same
// on every machine, so bot decisions never depend on floating point.
#include <cstdint>

class Game;
class Worm;

namespace ai {

inline constexpr int32_t kDirection = 1 << 16;  // one of the 128 directions
inline constexpr int32_t kHalfTurn = 64 << 16;  // pi
inline constexpr int32_t kFullTurn = 128 << 16;
inline constexpr int64_t kOne = 1 << 16;  // 1.0 in 16.16

// The direction of (x, y), y growing downwards: 0 along +x, positive below, in (-half, half].
// 0 for (0, 0).
int32_t Atan2(int64_t y, int64_t x);
// `a` brought into (-half turn, half turn].
int32_t WrapAngle(int64_t a);
// The worm's aim as an elevation towards its facing side: 0 level, positive below, as a
// direction in [0, full turn). Left-facing angles (below 64) are mirrored first.
int32_t AimElevation(int32_t aimingAngle);
// The elevation of a target at (dx, dy) from a worm facing it: Atan2(dy, |dx|).
inline int32_t ElevationTo(int64_t dx, int64_t dy) { return Atan2(dy, dx < 0 ? -dx : dx); }

// 1 / (1 + e^-t) - 1/2 for t in 16.16; the result in 1/65536 (odd in t).
int32_t LogisticHalf(int64_t t);

// Samples the straight line from pixel (x1, y1) to (x2, y2) every 2 pixels, the start
// excluded: 2 for a pixel that is not background (material bit 3 clear), 3 when material bit 0
// is clear too. Positions outside the level read colour 0. Stops as soon as the sum exceeds
// `stopAbove`.
int LineObstruction(const Game& game, int x1, int y1, int x2, int y2, int stopAbove);

// The first worm of the game other than `worm`; null when there is none.
Worm* OpponentOf(const Game& game, const Worm& worm);

}  // namespace ai
