#pragma once
// What a network session needs of the controller that runs its match. The rollback controller
// derives from this; the session creates it, wires the callbacks and feeds it the peer's input.
#include <cstdint>
#include <functional>
#include <memory>

#include "control/CommonController.h"

struct Common;
struct Settings;

class NetMatchController : public CommonController {
public:
    // Own inputs of frames startFrame .. startFrame + count - 1 (oldest first) for the peer;
    // currentFrame is the sender's next frame to simulate; ackFrame the last frame of the peer's
    // inputs confirmed here (-1 none), so that the peer sends again everything after it;
    // heardFrame the peer's latest current frame heard of here (-1 none).
    std::function<void(uint8_t epoch, int32_t startFrame, int count, const uint8_t* inputs,
                       int32_t currentFrame, int32_t ackFrame, int32_t heardFrame)>
        sendInputs;
    // The checksum of a confirmed frame of the checksum cadence (every 16th frame of the match
    // and the frames a replay file stores one for; both peers report the same frames).
    std::function<void(uint8_t epoch, int32_t frame, uint32_t checksum)> onChecksum;
    std::function<void()> onPause;
    std::function<void()> onResume;
    std::function<void()> onEndMatch;
    std::function<void()> onDisconnect;

    static constexpr int kMaxInputDelay = 7;
    int inputDelay = 3;       // frames; the session sets 0..kMaxInputDelay
    bool levelReady = false;  // the level was set up or received; do not make another
    bool pausedByPeer = false;
    // The weapon selection and the match proper have their own frame numbering (epochs): a match
    // starts at an even epoch (the selection) and plays at the next one. Each match of a session
    // starts two epochs further on, so the batches of an ended match never reach the next.
    uint8_t epoch = 0;
    // Set by the session while the confirmed frame has not advanced for a while; shown on screen.
    bool waitingForPeer = false;
    // The link's measured round trip in milliseconds (-1 not known yet), kept up to date by the
    // session: the match proper takes its input delay from it.
    int roundTripMs = -1;

    // The peer's inputs of frames start .. start + count - 1 (count 1..64); senderFrame is the
    // peer's current frame.
    virtual void ReceiveInputBatch(uint8_t epoch, int32_t start, int count, const uint8_t* inputs,
                                   int32_t senderFrame) = 0;
    // The peer, at senderFrame, has confirmed the own inputs of `epoch` up to ackFrame and heard
    // of the own frame heardFrame.
    virtual void ReceiveInputAck(uint8_t /*epoch*/, int32_t /*senderFrame*/, int32_t /*ackFrame*/,
                                 int32_t /*heardFrame*/)
    {}
    // Whether the match should confirm frames now (running, neither paused nor fading out), and a
    // value that changes whenever it confirms one.
    virtual bool AwaitsPeer() const { return false; }
    virtual uint64_t ConfirmedProgress() const { return 0; }
    // The peer's input of one frame, as if received.
    virtual void SetRemoteInput(int32_t frame, uint8_t input) = 0;
    // The peer ended the match.
    virtual void OnPeerEndMatch() = 0;
    // The peer disconnected: the controller ends at its next tick.
    virtual void Stop() = 0;
};

// Makes the controller of a match: local worm index 0 for the host, 1 for the client.
using NetMatchControllerFactory = std::function<std::unique_ptr<NetMatchController>(
    std::shared_ptr<Common> common, std::shared_ptr<Settings> settings, int localIndex)>;
