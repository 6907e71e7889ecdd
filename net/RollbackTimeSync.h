#pragma once
// Keeps the two sides' simulations near each other in time: a side that runs ahead of the peer
// waits a tick. The peer's own view of the lead (its frame minus the latest frame of ours it
// had heard of) arrives with its acknowledgements; with ours it tells who is ahead whatever the
// latency.
#include <cstdint>

class RollbackTimeSync {
public:
    // The peer reported its current frame.
    void NoteFrame(int32_t senderFrame);
    // The peer, at senderFrame, had heard of the own frame heardFrame; ownFrame is the own
    // current frame.
    void NoteView(int32_t senderFrame, int32_t heardFrame, int ownFrame);
    // Whether the own side at currentFrame is far enough ahead to wait this tick (counted in
    // `stalls`).
    bool ShouldWait(int currentFrame);
    void Reset();

    int peerFrame = -1;  // the highest current frame the peer reported
    bool havePeerView = false;
    int peerViewFrame = -1;
    int peerLead = 0;
    uint64_t stalls = 0;
    int maxAdvance = 5;
};
