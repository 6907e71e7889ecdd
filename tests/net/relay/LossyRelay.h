#pragma once
// A UDP relay on 127.0.0.1 that passes datagrams between one client and a target port while
// delaying (with jitter, hence reordering), dropping, dropping in bursts and duplicating them,
// each direction with its own settings. It stands between two network sessions in tests,
// benchmarks and trials of the real program; it plays no part in a match.
// A loss burst lasts a span of time, as on a real link, whatever the traffic in it.
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

class LossyRelay {
public:
    struct Impairment {
        int minDelayMs = 0;
        int maxDelayMs = 0;
        int lossPercent = 0;
        int duplicatePercent = 0;
        // Every burstEveryMs (0: never), counted from the first datagram, everything is dropped
        // for burstMinMs..burstMaxMs.
        int burstEveryMs = 0;
        int burstMinMs = 100;
        int burstMaxMs = 400;
        // Datagrams leave in the order they came, each delayed at least as the one before.
        bool keepOrder = false;
    };
    struct Counts {
        uint64_t received = 0;  // datagrams the sender put on the wire
        uint64_t bytes = 0;     // their UDP payload bytes
        uint64_t dropped = 0;   // lost, bursts included
        uint64_t bursts = 0;    // bursts begun
        uint64_t duplicated = 0;
        uint64_t delivered = 0;
        uint64_t reordered = 0;  // delivered before one that arrived earlier
    };

    // `toTarget` applies to the client's datagrams, `fromTarget` to the answers.
    LossyRelay(uint16_t targetPort, Impairment toTarget, Impairment fromTarget, uint32_t seed = 1);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // Binds the relay's port (0 lets the system choose). False when a socket cannot be made.
    bool Open(uint16_t port = 0);
    // The port clients send to.
    uint16_t Port() const { return port; }
    // Reads every waiting datagram and sends those that are due at `nowMs` (any steady clock).
    void Pump(uint64_t nowMs);
    // Drops everything both ways that arrives before `untilMs` (the same clock as Pump's).
    void CutUntil(uint64_t untilMs) { cutUntil = untilMs; }

    Counts toTargetCounts, fromTargetCounts;

private:
    struct Datagram {
        uint64_t due;
        uint64_t order;  // arrival order, ties and reordering
        bool toTarget;
        std::vector<uint8_t> bytes;
        bool operator>(const Datagram& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    struct Direction {
        Impairment impairment;
        Counts* counts;
        uint64_t nextBurstAt = 0;  // 0 until the first datagram
        uint64_t burstUntil = 0;
        uint64_t lastDeliveredOrder = 0;
        uint64_t lastDue = 0;
        bool anyDelivered = false;
    };
    void Receive(int socket, bool toTarget, uint64_t nowMs);
    void Take(Direction& d, bool toTarget, const uint8_t* data, size_t size, uint64_t nowMs);
    int Percent() { return int(rng() % 100u); }

    uint16_t targetPort;
    Direction directions[2];  // 0 to the target, 1 from it
    std::mt19937 rng;
    int front = -1;  // the client's side
    int back = -1;   // the target's side
    uint16_t port = 0;
    bool haveClient = false;
    uint32_t clientHost = 0;
    uint16_t clientPort = 0;
    uint64_t order = 0;
    uint64_t cutUntil = 0;
    std::priority_queue<Datagram, std::vector<Datagram>, std::greater<Datagram>> queue;
};
