/*
 * Keeps the slots of the last frames in a fixed array: the low bits of a frame number pick the
 * slot, and the number stored there tells whose data it holds. Take claims a slot and Available
 * looks one up.
 */
#include "net/RollbackSlotRing.h"

#include <algorithm>

#include "game/Game.h"

// Leaves the snapshot alone, so its prepared buffers survive reuse.
void RollbackSlot::Clear(int f)
{
    frame = f;
    localInput = remoteInput = 0;
    confirmed = false;
    hasChecksum = false;
    checksum = 0;
    selection.valid = false;
    done = false;
}

RollbackSlot* RollbackSlotRing::Available(int f)
{
    if (f < 0 || newestSlotFrame < 0)
        return nullptr;
    if (f < std::max(newestSlotFrame - (kSlotCount - 1), 0) || f > newestSlotFrame)
        return nullptr;
    RollbackSlot& slot = slots[size_t(f) & (kSlotCount - 1)];
    // Frames 12 and 20 share slot 4, so the stored number decides.
    return slot.frame == f ? &slot : nullptr;
}

RollbackSlot& RollbackSlotRing::Take(int f)
{
    RollbackSlot& slot = slots[size_t(f) & (kSlotCount - 1)];
    // Taking the same frame again keeps its inputs, confirmation and checksum.
    if (slot.frame != f)
        slot.Clear(f);
    newestSlotFrame = std::max(newestSlotFrame, f);
    return slot;
}

void RollbackSlotRing::SizeBuffers(const Game& game)
{
    for (RollbackSlot& slot : slots)
        slot.snapshot.Prepare(game);
    epochStart.Prepare(game);
    buffersSized = true;
}

void RollbackSlotRing::Reset()
{
    for (RollbackSlot& slot : slots)
        slot.Clear(-1);
    newestSlotFrame = -1;
    epochStartValid = false;
}
