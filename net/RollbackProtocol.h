#pragma once
// The input protocol between the two sides: every own input that the peer has not yet
// acknowledged goes out again each tick, the last epoch's unacknowledged inputs keep going out
// after the switch to the next, and the peer's batches of the next epoch wait here until this
// side switches too.
#include <array>
#include <cstdint>

#include "net/NetSessionController.h"
#include "net/RollbackInputQueue.h"

class RollbackTimeSync;

class RollbackProtocol {
public:
    static constexpr int kMaxBatchInputs = RollbackInputQueue::kMaxBatchInputs;
    static constexpr int kMaxEarlyBatches = 8;
    static constexpr int kMaxEarlyBatchInputs = 8;

    struct EarlyBatch {
        uint32_t startFrame = 0;
        uint8_t count = 0;
        uint8_t inputs[kMaxEarlyBatchInputs] = {};
        int32_t senderFrame = 0;
    };

    // The own inputs of the previous epoch that the peer had not confirmed at the switch: sent
    // with every tick until the peer confirms them or is heard from in the new epoch.
    struct EpochTail {
        bool active = false;
        uint8_t epoch = 0;
        int32_t start = 0;
        int count = 0;
        uint8_t inputs[kMaxBatchInputs] = {};
        int32_t lastConfirmed = -1;  // the own last confirmed frame of that epoch, the ack sent
        int32_t peerAck = -1;
    };

    // Sends the epoch's tail, then every own input after the peer's acknowledgement up to frame
    // `target`, with the own current frame, last confirmed frame and the peer's frame heard of.
    void Send(const decltype(NetMatchController::sendInputs)& send, uint8_t epoch, int target,
              int currentFrame, const RollbackInputQueue& queue, int heardFrame) const;
    // The peer has confirmed the own inputs of ackEpoch up to ackFrame.
    void OnAck(uint8_t ackEpoch, int32_t ackFrame, uint8_t epoch, int currentFrame);
    // The peer plays the current epoch: it has every input of the last one that it needed.
    void OnCurrentEpochBatch() { tail.active = false; }
    // Keeps a batch of the next epoch; false when it cannot be kept.
    bool QueueEarly(int32_t start, int count, const uint8_t* inputs, int32_t senderFrame);
    // Leaving `epoch`: keeps the own inputs the peer still needs and forgets its acknowledgement.
    void LeaveEpoch(uint8_t epoch, const RollbackInputQueue& queue);
    // Entering the next epoch: the batches kept for it go to the queue and the time sync.
    void HandOverEarly(RollbackInputQueue& queue, RollbackTimeSync& sync);

    // The last own frame whose input the peer has confirmed: every later one is sent again, each
    // tick, until it is.
    int peerAck = -1;
    EpochTail tail;
    std::array<EarlyBatch, kMaxEarlyBatches> earlyBatches{};
    uint8_t earlyBatchCount = 0;
    uint64_t droppedBatches = 0;
};
