#include "net/RollbackProtocol.h"

#include <algorithm>

#include "net/RollbackTimeSync.h"

void RollbackProtocol::Send(const decltype(NetMatchController::sendInputs)& send, uint8_t epoch, int target,
                            int currentFrame, const RollbackInputQueue& queue, int heardFrame) const
{
    if (!send)
        return;
    if (tail.active) {
        const int32_t last = tail.start + tail.count - 1;
        send(tail.epoch, tail.start, tail.count, tail.inputs, last, tail.lastConfirmed, -1);
    }
    // Every own input after the peer's acknowledgement, and always the current frame (its
    // offset tells the peer where this side is). The run-ahead rules keep this near 20 frames;
    // beyond 64 the newest 64 go.
    int start = std::min(peerAck + 1, currentFrame);
    start = std::max({start, target - (kMaxBatchInputs - 1), 0});
    const int count = target - start + 1;
    uint8_t buffer[kMaxBatchInputs] = {};
    for (int i = 0; i < count; ++i)
        buffer[i] = queue.Local(start + i);
    send(epoch, start, count, buffer, currentFrame, queue.lastConfirmedFrame, heardFrame);
}

void RollbackProtocol::OnAck(uint8_t ackEpoch, int32_t ackFrame, uint8_t epoch, int currentFrame)
{
    if (ackEpoch == epoch) {
        // Never beyond what could have been sent.
        peerAck = std::max(peerAck, std::min(ackFrame, currentFrame + NetMatchController::kMaxInputDelay));
        return;
    }
    if (tail.active && ackEpoch == tail.epoch) {
        tail.peerAck = std::max(tail.peerAck, ackFrame);
        if (tail.peerAck >= tail.start + tail.count - 1)
            tail.active = false;
    }
}

bool RollbackProtocol::QueueEarly(int32_t start, int count, const uint8_t* inputs, int32_t senderFrame)
{
    if (count > kMaxEarlyBatchInputs || earlyBatchCount >= kMaxEarlyBatches)
        return false;
    EarlyBatch& b = earlyBatches[earlyBatchCount++];
    b.startFrame = uint32_t(start);
    b.count = uint8_t(count);
    std::copy_n(inputs, count, b.inputs);
    b.senderFrame = senderFrame;
    return true;
}

void RollbackProtocol::LeaveEpoch(uint8_t epoch, const RollbackInputQueue& queue)
{
    // The peer leaves the epoch after the same confirmed frame as this side: it needs the own
    // inputs up to that frame.
    const int last = queue.lastConfirmedFrame;
    tail.active = false;
    if (last >= 0 && peerAck < last) {
        const int start = std::max({peerAck + 1, last - (kMaxBatchInputs - 1), 0});
        tail.epoch = epoch;
        tail.start = start;
        tail.count = last - start + 1;
        for (int i = 0; i < tail.count; ++i)
            tail.inputs[i] = queue.Local(start + i);
        tail.lastConfirmed = last;
        tail.peerAck = peerAck;
        tail.active = true;
    }
    peerAck = -1;
}

void RollbackProtocol::HandOverEarly(RollbackInputQueue& queue, RollbackTimeSync& sync)
{
    for (int i = 0; i < earlyBatchCount; ++i) {
        const EarlyBatch& b = earlyBatches[size_t(i)];
        if (b.startFrame <= uint32_t(INT32_MAX))
            queue.StoreRemote(int32_t(b.startFrame), b.count, b.inputs);
        sync.NoteFrame(b.senderFrame);
    }
    earlyBatchCount = 0;
}
