#pragma once

// Small shared helpers of the worm and object code (internal to game/).

#include <cstdint>
#include <memory>

#include "config/Settings.h"
#include "game/Draws.h"
#include "game/Game.h"
#include "game/Math.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/WObject.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace objdetail {

// Solid for objects, the rope and bonuses: outside the level or any of dirt, dirt 2, rock.
inline bool Solid(const Level& level, int32_t px, int32_t py)
{
    return !level.Inside(px, py) || (level.Mat(px, py) & MaterialSolidMask) != 0;
}

inline IVec2 Sine(int angle)
{
    const int32_t* e = sineTable[angle & 127];
    return {e[0], e[1]};
}

inline Worm* WormAt(Game& game, int idx)
{
    if (idx < 0 || static_cast<size_t>(idx) >= game.worms.size())
        return nullptr;
    return game.worms[static_cast<size_t>(idx)].get();
}

inline bool Muted(const Game& game) { return !game.soundPlayer || game.soundPlayer->IsMuted(); }

// Plays a sound unless the player is muted or the index is negative.
inline void Play(Game& game, int sound, const void* owner = nullptr, bool loop = false)
{
    if (sound >= 0 && !Muted(game))
        game.soundPlayer->Play(sound, owner, loop);
}

inline void Stop(Game& game, const void* owner)
{
    if (game.soundPlayer)
        game.soundPlayer->Stop(owner);
}

inline void PlayNamed(Game& game, int named, const void* owner = nullptr)
{
    Play(game, game.common->namedSounds[named], owner);
}

// The one-in-three hurt sound of a hit worm: the draws always happen, only Play is skipped.
inline void HurtSound(Game& game, Worm& worm)
{
    if (game.rand() < 1431655766u) {
        uint32_t c = game.rand();
        int sound = static_cast<int>((uint64_t(c) * 3) >> 32) + kHurtSoundFirst;
        if (!Muted(game) && !game.soundPlayer->IsPlaying(&worm))
            game.soundPlayer->Play(sound, &worm, false);
    }
}

// Next(2d) - d, the random spread of one velocity component.
inline int32_t Spread(Game& game, int32_t d)
{
    return static_cast<int32_t>(game.rand.Next(static_cast<uint32_t>(2 * d))) - d;
}

// `n` objects of `type` into the nobjects pool, each launched by `launch(rand)` from its own
// draws (those of the loop and those of its creation, see NObject::Launch). Into a full pool
// each of them but the last is overwritten by the next before anything sees it: those make only
// their draws, counted by running `launch` on a DrawCounter, and their statistics entries.
template <class L>
void CreateNObjects(Game& game, const NObjectType& type, int n, int owner, const WeaponType* weapon,
                    L&& launch)
{
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n && game.nobjects.IsFull() && NObject::SkipsOverwritten()) {
            const uint64_t overwritten = uint64_t(n - 1 - i);
            game.rand.Discard(overwritten * DrawsOf(launch));
            game.statsRecorder->AddPotentialDamage(WormAt(game, owner), weapon, type.hitDamage, overwritten);
            i = n - 1;
        }
        NObject::Put(type, game, launch(game.rand), owner, weapon);
    }
}

// A 16.16 coordinate `c` kept inside a level side of `size` pixels, given where it goes next.
inline int32_t KeptInside(int32_t c, int32_t next, int size)
{
    if (next < 0)
        return 0;
    if ((next >> 16) >= size)
        return (size - 1) << 16;
    return c;
}

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Left shift by a TC constant, wrapping like the 32-bit value it is; the amount is taken mod 32.
inline int32_t Shl(int32_t v, int amount)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << (static_cast<unsigned>(amount) & 31u));
}

inline void DirtEffectAt(Game& game, int texture, int px, int py)
{
    ApplyDirtEffect(*game.common, game.rand, game.level, texture, px - 7, py - 7);
    if (game.settings->shadow) {
        LevelRect r{px - 10, py - 10, px + 11, py + 11};
        CorrectShadows(*game.common, game.level, r);
    }
}

}  // namespace objdetail
