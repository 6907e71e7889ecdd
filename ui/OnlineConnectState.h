#pragma once
// The screen of HOST ONLINE and JOIN ONLINE: meets the peer through the signaling server by a
// six-character room code, runs the ICE negotiation, and once ICE is connected puts an ENet
// host on the loopback bridge and hands over to the LAN connect screen in bridge mode.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/SignalingClient.h"
#include "net/StunClient.h"
#include "ui/AppState.h"

class IceAgent;
class IceBridge;

class OnlineConnectState : public AppState {
public:
    static constexpr std::uint64_t kKeepaliveIntervalMs = 5000;

    // Role 0 hosts (code empty), role 1 joins the room of `roomCode`.
    OnlineConnectState(int role, std::string roomCode);
    ~OnlineConnectState() override;

    void Enter() override;
    bool Update() override;
    void Draw() override;
    bool UsesMenuPalette() const override { return true; }

    void StartSignaling();
    void FlushPendingCandidates();
    void OnIceConnected();
    void onRoomCreated(const std::string& code);
    void onError(const std::string& text);

    int role;
    std::string roomCode;
    // Deployment settings of the build (tests point them at loopback).
    std::string signalingServer = DefaultSignalingServer();
    std::uint16_t signalingPort = kSignalingPort;
    std::string secondServer = DefaultSignalingServer();
    std::uint16_t secondPort = 3478;
    std::string stunServer = DefaultStunServer();
    std::uint16_t stunPort = kStunPort;
    // Local addresses ICE gathers on; empty: every interface.
    std::vector<std::string> iceLocalAddresses;

    std::unique_ptr<IceAgent> iceAgent;
    std::unique_ptr<IceBridge> iceBridge;
    SignalingClient signaling;
    bool gatheringDone = false;
    bool signalingReady = false;
    bool iceConnected = false;
    std::vector<std::string> pendingCandidates;
    std::string roomLine;
    std::string statusLine;
    bool error = false;
    std::uint64_t lastKeepaliveMs = 0;
    // The steady clock of the keepalives (GetMonotonicMs unless a test puts in its own).
    std::function<std::uint64_t()> clock = GetMonotonicMs;

private:
    void OnPeerReady();
};
