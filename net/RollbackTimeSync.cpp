#include "net/RollbackTimeSync.h"

#include <algorithm>

void RollbackTimeSync::NoteFrame(int32_t senderFrame) { peerFrame = std::max(peerFrame, int(senderFrame)); }

void RollbackTimeSync::NoteView(int32_t senderFrame, int32_t heardFrame, int ownFrame)
{
    if (senderFrame < 0 || heardFrame < 0 || heardFrame > ownFrame || senderFrame < peerViewFrame)
        return;
    peerViewFrame = senderFrame;
    peerLead = int(std::clamp<int64_t>(int64_t(senderFrame) - heardFrame, -100000, 100000));
    havePeerView = true;
}

bool RollbackTimeSync::ShouldWait(int currentFrame)
{
    // Before the peer is heard from in this epoch it counts as at frame 0. Once both sides'
    // views are known, the lead is half their difference: each view holds the one-way latency
    // too, which cancels out, so a slow link does not hold back a side that is not ahead.
    const int ownView = currentFrame - std::max(peerFrame, 0);
    const bool ahead =
        peerFrame >= 0 && havePeerView ? ownView - peerLead >= 2 * maxAdvance : ownView >= maxAdvance;
    if (ahead)
        ++stalls;
    return ahead;
}

void RollbackTimeSync::Reset()
{
    peerFrame = -1;
    havePeerView = false;
    peerViewFrame = -1;
    peerLead = 0;
}
