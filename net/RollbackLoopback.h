#pragma once
// Two network match controllers in one process, joined by an in-memory link in place of the
// transport: input batches travel with a delay of whole ticks and may be lost; pause, resume,
// end and disconnect notices arrive at once. Confirmed-frame checksums of both sides are
// compared as the session compares them. Used by the rollback tests and benchmarks.
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

class NetMatchController;

class RollbackLoopback {
public:
    struct Link {
        int delayTicks = 0;   // batches sent in tick t arrive at the end of tick t + delayTicks
        int lossPercent = 0;  // 0..100, drawn from the link's own generator
        uint32_t seed = 1;
    };

    // Wires the six callbacks of both controllers; `a` sends over `aToB`, `b` over `bToA`.
    RollbackLoopback(NetMatchController& a, NetMatchController& b);
    RollbackLoopback(const RollbackLoopback&) = delete;
    RollbackLoopback& operator=(const RollbackLoopback&) = delete;

    // What the session does when a match starts: the peer's inputs of the frames before the
    // input delay are known to be empty.
    void PrefillDelayFrames();
    // Ends one tick: delivers the batches that are due.
    void EndTick();

    Link aToB, bToA;
    uint64_t sentBatches = 0;
    uint64_t lostBatches = 0;
    uint64_t comparedChecksums = 0;
    bool desyncDetected = false;
    uint32_t desyncFrame = 0;
    // Confirmed checksums of each side by (epoch, frame).
    std::map<std::pair<uint8_t, int32_t>, uint32_t> checksums[2];

private:
    struct Batch {
        uint64_t dueTick;
        uint8_t epoch;
        int32_t start;
        std::vector<uint8_t> inputs;
        int32_t senderFrame;
        int32_t ack;
        int32_t heard;
    };
    void Send(int from, uint8_t epoch, int32_t start, int count, const uint8_t* inputs, int32_t senderFrame,
              int32_t ack, int32_t heard);
    void Checksum(int side, uint8_t epoch, int32_t frame, uint32_t value);
    bool Lose(Link& link);

    NetMatchController* sides[2];
    std::deque<Batch> queues[2];  // queues[i]: batches on their way to side i
    uint64_t tick = 0;
    uint32_t lossState[2] = {0, 0};
};
