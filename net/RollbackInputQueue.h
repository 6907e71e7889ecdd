#pragma once
// Both sides' inputs of the current epoch, by frame, and how far the peer's are confirmed. The
// own input of a frame is queued input-delay frames ahead; the peer's arrive in batches, in any
// order and more than once, and are confirmed strictly in frame order.
#include <array>
#include <cstddef>
#include <cstdint>

class RollbackInputQueue {
public:
    static constexpr int kRingSize = 256;
    static constexpr int kMaxBatchInputs = 64;
    // Remote inputs further than this beyond the last confirmed frame are not stored, so a
    // far-off frame can never overwrite a nearer one in the ring.
    static constexpr int kMaxInputLead = 128;
    static constexpr uint8_t kInputMask = 0x7f;

    static size_t Index(int64_t f) { return size_t(f) & (kRingSize - 1); }

    // The own input of frame `target`, unless that frame's is queued already; frames skipped
    // since the last one queued (the input delay grew) get the same input.
    void QueueLocal(int target, uint32_t controls);
    uint8_t Local(int f) const { return localInputs[Index(f)]; }
    // The peer's inputs of frames start .. start + count - 1; frames already confirmed or too far
    // ahead are left out.
    void StoreRemote(int32_t start, int count, const uint8_t* inputs);
    // Whether the peer's input of the next frame to confirm has arrived.
    bool NextReceived() const { return remoteReceived[Index(lastConfirmedFrame + 1)]; }
    uint8_t Received(int f) const { return remoteInputs[Index(f)]; }
    // Frame f becomes the last confirmed one, with the peer's input `input`.
    void Confirm(int f, uint8_t input);
    // The peer's input for simulating frame f: its received input when f is the next frame to
    // confirm (which confirms it, `confirmed` set), otherwise the prediction (the last confirmed
    // input).
    uint8_t ConfirmOrPredict(int f, bool& confirmed);
    void Reset();

    std::array<uint8_t, kRingSize> localInputs{};
    std::array<uint8_t, kRingSize> remoteInputs{};
    std::array<bool, kRingSize> remoteReceived{};
    int lastQueuedFrame = 0;
    bool haveQueued = false;
    int lastConfirmedFrame = -1;
    uint8_t lastConfirmedRemote = 0;  // the prediction
};
