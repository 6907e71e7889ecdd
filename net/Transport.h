#pragma once
// The typed messages of a two-player network match over one ENet host with at most one peer.
// Received packets become callback calls; each message type has one sender. ENet here is the
// IPv4 build: addresses are IPv4 (or host names that resolve to IPv4).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/NetMessages.h"

struct _ENetHost;
struct _ENetPeer;

enum class NetTransportState : int32_t {
    Idle = 0,
    Listening = 1,
    Connecting = 2,
    Connected = 3,
    Failed = 4,
};

// The online path's loopback bridge and ICE agent, as far as the transport that owns them needs
// them: it pumps both from Poll and destroys the agent before the bridge.
class NetIceBridgeBase {
public:
    virtual ~NetIceBridgeBase() = default;
    // Moves datagrams between the ENet end and the ICE connection once.
    virtual void Pump() = 0;
};

class NetIceAgentBase {
public:
    virtual ~NetIceAgentBase() = default;
    // Delivers the events queued by the agent's own thread.
    virtual void Poll() = 0;
};

class NetTransport {
public:
    // The sender's network-player worm settings.
    struct PlayerInfo {
        int32_t weapons[5] = {};
        int32_t color = 0;
        int32_t rgb[3] = {};
        char name[24] = {};  // NUL-terminated, at most 23 characters
        int32_t health = 100;
    };

    // The game-affecting match settings; flags are 0 or 1.
    struct MatchSettingsData {
        int32_t lives = 0;
        int32_t loadingTime = 0;
        int32_t gameMode = 0;
        int32_t blood = 0;
        int32_t maxBonuses = 0;
        int32_t timeToLose = 0;
        int32_t flagsToWin = 0;
        uint8_t loadChange = 0;
        int32_t weapTable[40] = {};
        uint8_t regenerateLevel = 0;
        uint8_t shadow = 0;
        uint8_t namesOnBonuses = 0;
        int32_t bloodParticleMax = 0;
        int32_t zoneTimeout = 0;
        int32_t inputDelay = 0;
    };

    // Raised from Poll (or HandlePacket); each empty until someone installs it.
    std::function<void(uint32_t frame, uint8_t input)> onInput;
    std::function<void(uint8_t epoch, uint32_t startFrame, uint8_t count, const uint8_t* inputs,
                       uint32_t senderFrame)>
        onInputBatch;
    // What an InputBatch says besides the inputs: the sender (at senderFrame) has confirmed the
    // receiver's inputs of `epoch` up to ackFrame and heard of the receiver's frame heardFrame
    // (-1 none). Raised just before onInputBatch for the same message.
    std::function<void(uint8_t epoch, uint32_t senderFrame, int32_t ackFrame, int32_t heardFrame)> onInputAck;
    std::function<void(uint32_t seed, uint32_t settingsHash)> onHello;
    // A Hello of another protocol version (not delivered as onHello).
    std::function<void(uint8_t peerVersion)> onVersionMismatch;
    std::function<void(uint8_t epoch, uint32_t frame, uint32_t value)> onChecksum;
    std::function<void(const PlayerInfo&)> onPlayerInfo;
    std::function<void(const MatchSettingsData&)> onMatchSettings;
    std::function<void(const uint8_t* data, size_t size)> onMapData;
    std::function<void()> onPause;
    std::function<void()> onResume;
    std::function<void(bool ready)> onReady;
    std::function<void(bool random, const std::string& levelName)> onLevelChoice;
    std::function<void()> onEndMatch;
    std::function<void()> onDisconnect;
    std::function<void(uint32_t tcHash, const std::string& tcName)> onTcInfo;
    std::function<void(bool sendTc)> onTcRequest;
    std::function<void(const uint8_t* data, size_t size)> onTcData;
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    // Every datagram the host receives, before ENet parses it; true drops it.
    std::function<bool(const uint8_t* data, size_t size)> onRawPacket;

    NetTransport();
    ~NetTransport();
    NetTransport(const NetTransport&) = delete;
    NetTransport& operator=(const NetTransport&) = delete;
    // Take host, peer, state, bridge and agent; the callbacks stay where they are (a moved-to
    // transport keeps its own, a move-constructed one starts with none). The source is left Idle.
    NetTransport(NetTransport&& other) noexcept;
    NetTransport& operator=(NetTransport&& other) noexcept;

    // Takes ownership of the bridge and agent, destroying those held before.
    void AdoptIce(std::unique_ptr<NetIceBridgeBase> bridge, std::unique_ptr<NetIceAgentBase> agent);

    // Set-up; each fails when a host already exists (ConnectExisting needs one and no peer).
    bool Listen(uint16_t port);  // 0 lets the system choose
    bool Connect(const std::string& address, uint16_t port);
    bool ConnectExisting(const std::string& address, uint16_t port);
    // A host without an address whose socket is replaced by the given UDP socket.
    bool HostOnSocket(int udpSocket);
    // Tells the peer (if any), destroys the host; state Idle. Safe in any state.
    void Disconnect();
    // A listening host only: tells the peer (if any) it is dropped, or takes note that it left,
    // and waits for another; state Listening. False without a host.
    bool DropPeer();
    // Services the host once: events, received messages, the bridge. True while listening,
    // connecting or connected.
    bool Poll();

    // Senders; each does nothing without a peer.
    void SendHello(uint32_t seed, uint32_t settingsHash);
    void SendChecksum(uint8_t epoch, uint32_t frame, uint32_t value);
    void SendPlayerInfo(const PlayerInfo& info);
    void SendMatchSettings(const MatchSettingsData& data);
    void SendMapData(const std::vector<uint8_t>& blob);
    void SendPause();
    void SendResume();
    void SendReady(bool ready);
    void SendLevelChoice(bool random, const std::string& levelName);
    void SendEndMatch();
    void SendTcInfo(uint32_t tcHash, const std::string& tcName);
    void SendTcRequest(bool sendTc);
    void SendTcData(const std::vector<uint8_t>& blob);
    void SendDisconnect();
    // Nothing when count is 0, above 64, or not greater than currentOffset.
    void SendInputBatch(uint8_t epoch, uint32_t startFrame, int count, int currentOffset,
                        const uint8_t* inputs, int32_t ackFrame = -1, int32_t heardFrame = -1);
    // Any prepared message, reliably on channel 0.
    void SendReliable(const std::vector<uint8_t>& bytes);
    void SendReliable(const uint8_t* bytes, size_t size);

    // The receive path for one message from the connected peer: size checks, the diagnostics
    // counters and dispatch to the callbacks.
    void HandlePacket(const uint8_t* data, size_t size);

    // Message encoders, exactly the bytes the senders queue.
    static std::vector<uint8_t> EncodeHello(uint32_t seed, uint32_t settingsHash);
    static std::vector<uint8_t> EncodeChecksum(uint8_t epoch, uint32_t frame, uint32_t value);
    static std::vector<uint8_t> EncodePlayerInfo(const PlayerInfo& info);
    static std::vector<uint8_t> EncodeMatchSettings(const MatchSettingsData& data);
    static std::vector<uint8_t> EncodeBlobMessage(uint8_t type, const std::vector<uint8_t>& blob);
    static std::vector<uint8_t> EncodeLevelChoice(bool random, const std::string& levelName);
    static std::vector<uint8_t> EncodeTcInfo(uint32_t tcHash, const std::string& tcName);
    // Empty when the batch would not be sent.
    static std::vector<uint8_t> EncodeInputBatch(uint8_t epoch, uint32_t startFrame, int count,
                                                 int currentOffset, const uint8_t* inputs,
                                                 int32_t ackFrame = -1, int32_t heardFrame = -1);

    NetTransportState GetState() const { return state; }
    _ENetHost* GetHost() const { return host; }
    _ENetPeer* GetPeer() const { return peer; }

    // The transport whose host was created or adopted last (null when none); the host's
    // intercept hook reports raw datagrams to it.
    static NetTransport* LiveTransport();

private:
    void SendOn(uint8_t channel, bool reliable, const uint8_t* bytes, size_t size);
    // Bounds ENet's resend intervals and keeps it from timing out a peer that is still heard.
    void KeepLinkAlive();
    bool ConnectHost(const std::string& address, uint16_t port);
    void TakeFrom(NetTransport& other);

    _ENetHost* host = nullptr;
    _ENetPeer* peer = nullptr;
    NetTransportState state = NetTransportState::Idle;
    std::unique_ptr<NetIceBridgeBase> bridge;
    std::unique_ptr<NetIceAgentBase> agent;
    bool enetInitialised = false;
    // The host's count of received datagrams when last looked at, and when it last changed
    // (ENet's clock).
    uint32_t datagramsSeen = 0;
    uint32_t lastHeardMs = 0;
    bool heardAny = false;
};
