/*
 * Keeps both sides' inputs in rings addressed by frame number. Storing the peer's inputs only
 * marks them as arrived; between resets the confirmed frame moves through Confirm alone, and the
 * input it took last serves as the prediction for later frames.
 */
#include "net/RollbackInputQueue.h"

void RollbackInputQueue::QueueLocal(int target, uint32_t controls)
{
    if (haveQueued && lastQueuedFrame == target)
        return;
    // With frame 10 queued last and target 13, frames 11, 12 and 13 are all written, so no skipped
    // frame keeps a stale ring value.
    const int from = haveQueued && target > lastQueuedFrame ? lastQueuedFrame + 1 : target;
    for (int f = from; f <= target; ++f)
        localInputs[Index(f)] = uint8_t(controls & kInputMask);
    lastQueuedFrame = target;
    haveQueued = true;
}

void RollbackInputQueue::StoreRemote(int32_t start, int count, const uint8_t* inputs)
{
    if (start < 0 || count <= 0 || count > kMaxBatchInputs || !inputs)
        return;
    for (int i = 0; i < count; ++i) {
        // Computed in 64 bits, since start + i could overflow near the int32_t limit.
        int64_t f = int64_t(start) + i;
        if (f <= lastConfirmedFrame)
            continue;
        if (f > int64_t(lastConfirmedFrame) + kMaxInputLead)
            break;
        remoteInputs[Index(f)] = inputs[i] & kInputMask;
        remoteReceived[Index(f)] = true;
    }
}

void RollbackInputQueue::Confirm(int f, uint8_t input)
{
    lastConfirmedRemote = input;
    // Cleared so that frame f + 256, which shares this slot, does not count as received.
    remoteReceived[Index(f)] = false;
    lastConfirmedFrame = f;
}

uint8_t RollbackInputQueue::ConfirmOrPredict(int f, bool& confirmed)
{
    confirmed = remoteReceived[Index(f)] && f == lastConfirmedFrame + 1;
    if (confirmed)
        Confirm(f, remoteInputs[Index(f)]);
    return lastConfirmedRemote;
}

void RollbackInputQueue::Reset()
{
    localInputs.fill(0);
    remoteInputs.fill(0);
    remoteReceived.fill(false);
    lastQueuedFrame = 0;
    haveQueued = false;
    lastConfirmedFrame = -1;
    lastConfirmedRemote = 0;
}
