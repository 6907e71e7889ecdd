/*
 * Joins two controllers by pointing the callbacks of each at the other and carrying input batches
 * through one queue per receiver. Sending first draws for loss, then stamps the batch with a due
 * tick; EndTick delivers what is due and advances the clock that the stamps are based on. The
 * callbacks hold references to this object and to the peer, so these must live as long as the
 * callbacks can be called.
 */
#include "net/RollbackLoopback.h"

#include "net/NetSessionController.h"

RollbackLoopback::RollbackLoopback(NetMatchController& a, NetMatchController& b) : sides{&a, &b}
{
    for (int i = 0; i < 2; ++i) {
        NetMatchController& self = *sides[i];
        NetMatchController& peer = *sides[1 - i];
        self.sendInputs = [this, i](uint8_t epoch, int32_t start, int count, const uint8_t* inputs,
                                    int32_t senderFrame, int32_t ack, int32_t heard) {
            Send(i, epoch, start, count, inputs, senderFrame, ack, heard);
        };
        self.onChecksum = [this, i](uint8_t epoch, int32_t frame, uint32_t value) {
            Checksum(i, epoch, frame, value);
        };
        self.onPause = [&peer] { peer.pausedByPeer = true; };
        self.onResume = [&peer] { peer.pausedByPeer = false; };
        self.onEndMatch = [&peer] { peer.OnPeerEndMatch(); };
        self.onDisconnect = [&peer] { peer.Stop(); };
    }
}

void RollbackLoopback::PrefillDelayFrames()
{
    // With an inputDelay of 3, frames 0, 1 and 2 get input 0, so inputDelay must be set before
    // this call.
    for (NetMatchController* side : sides)
        for (int f = 0; f < side->inputDelay; ++f)
            side->SetRemoteInput(f, 0);
}

bool RollbackLoopback::Lose(Link& link)
{
    if (link.lossPercent <= 0)
        return false;
    uint32_t& s = lossState[&link == &aToB ? 0 : 1];
    // Zero means not yet seeded. The shifts below would also keep a zero state at zero forever,
    // hence 1 in place of a zero seed.
    if (s == 0)
        s = link.seed ? link.seed : 1;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return int(s % 100) < link.lossPercent;
}

void RollbackLoopback::Send(int from, uint8_t epoch, int32_t start, int count, const uint8_t* inputs,
                            int32_t senderFrame, int32_t ack, int32_t heard)
{
    ++sentBatches;
    Link& link = from == 0 ? aToB : bToA;
    if (Lose(link)) {
        ++lostBatches;
        return;
    }
    // The inputs are copied because the batch stays queued after this call returns.
    Batch b{tick + uint64_t(link.delayTicks < 0 ? 0 : link.delayTicks),
            epoch,
            start,
            std::vector<uint8_t>(inputs, inputs + count),
            senderFrame,
            ack,
            heard};
    queues[1 - from].push_back(std::move(b));
}

void RollbackLoopback::EndTick()
{
    for (int i = 0; i < 2; ++i) {
        std::deque<Batch>& q = queues[i];
        // Only the front is tested, so batches keep their sending order even if delayTicks is
        // lowered in between.
        while (!q.empty() && q.front().dueTick <= tick) {
            Batch b = std::move(q.front());
            q.pop_front();
            sides[i]->ReceiveInputAck(b.epoch, b.senderFrame, b.ack, b.heard);
            sides[i]->ReceiveInputBatch(b.epoch, b.start, int(b.inputs.size()), b.inputs.data(),
                                        b.senderFrame);
        }
    }
    ++tick;
}

void RollbackLoopback::Checksum(int side, uint8_t epoch, int32_t frame, uint32_t value)
{
    checksums[side][{epoch, frame}] = value;
    // Whichever side reports a frame second finds the other's value here and makes the comparison.
    auto other = checksums[1 - side].find({epoch, frame});
    if (other == checksums[1 - side].end())
        return;
    ++comparedChecksums;
    if (other->second != value && !desyncDetected) {
        desyncDetected = true;
        desyncFrame = uint32_t(frame);
    }
}
