#pragma once

// The ninja rope of one worm. Thrown and shortened by the worm's keys (Worm::Process), moved
// and attached by Ninjarope::Process once per frame after all worms moved.

#include <cstdint>

#include "game/WObject.h"

class Game;
class Worm;

class Ninjarope {
public:
    bool out = false;  // thrown
    bool attached = false;
    int32_t attachedWorm = -1;  // index of the worm it hangs on, -1 none (an index so copies stay valid)
    IVec2 pos;                  // 16.16
    IVec2 vel;                  // 16.16 per frame
    int32_t length = 0;
    int32_t curLen = 0;

    void Process(Worm& owner, Game& game);
    void Release()
    {
        out = false;
        attached = false;
        attachedWorm = -1;
    }
};
