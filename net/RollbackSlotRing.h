#pragma once
// The snapshots of the last frames simulated, one slot per frame in a ring, and the state
// before the epoch's first frame: what a misprediction goes back to.
#include <array>
#include <cstdint>

#include "game/Rand.h"
#include "game/Snapshot.h"

class Game;

// The weapon-selection state after one frame.
struct RollbackSelectionSnapshot {
    static constexpr int kControlBits = 7;
    struct Player {
        std::array<uint32_t, 5> weapons{};
        bool ready = false;
        int selection = 0;
        uint32_t controlStates = 0;
        int32_t currentWeapon = 0;
        std::array<uint16_t, 8> repeatTicks{};
    };
    bool valid = false;
    Player players[2];
    Rand rand;
    uint8_t lastAppliedLocal = 0;
    uint8_t lastAppliedRemote = 0;
};

struct RollbackSlot {
    int frame = -1;  // -1 free
    GameSnapshot snapshot;
    RollbackSelectionSnapshot selection;
    bool done = false;        // every player ready after this frame
    uint8_t localInput = 0;   // worm 0's input of this frame
    uint8_t remoteInput = 0;  // worm 1's input of this frame
    bool confirmed = false;
    bool hasChecksum = false;  // a frame of the checksum cadence
    uint32_t checksum = 0;

    // Empty for frame f.
    void Clear(int f);
};

class RollbackSlotRing {
public:
    static constexpr int kSlotCount = 8;

    // The slot holding frame f, or null when it is not (or no longer) in the ring.
    RollbackSlot* Available(int f);
    const RollbackSlot& At(int i) const { return slots[size_t(i) & (kSlotCount - 1)]; }
    // The slot of frame f, emptied when it held another frame.
    RollbackSlot& Take(int f);
    // Sizes every snapshot buffer to the Game, so that ticks allocate nothing.
    void SizeBuffers(const Game& game);
    // Every slot free, no epoch start.
    void Reset();

    std::array<RollbackSlot, kSlotCount> slots;
    int newestSlotFrame = -1;
    bool buffersSized = false;

    // The state before frame 0 of the current epoch: where a misprediction of the epoch's first
    // unconfirmed frames goes back to when no frame is confirmed yet.
    GameSnapshot epochStart;
    RollbackSelectionSnapshot epochStartSelection;
    bool epochStartValid = false;
};
