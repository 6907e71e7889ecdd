/*
 * Carries the game's messages over one ENet host with a single peer slot. Listen, Connect or
 * HostOnSocket makes the host; Poll then services it, takes the peer from the connect event and
 * passes received packets to HandlePacket, which checks them and calls the matching callback. The
 * encoders write the layouts HandlePacket reads, and the senders drop their message while there is
 * no peer. Channel 0 carries the reliable messages, 1 the checksums and 2 the input batches.
 * Disconnect hands a connected host to a background thread, so the caller does not wait for the
 * close.
 */
#include "net/Transport.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <thread>

#include "net/ChecksumLog.h"

namespace {

// ENet's intercept callback has no user pointer, so the hook finds its transport here. The
// transport that last made or took over a host is the one named. There is no lock: it belongs to
// the main thread.
NetTransport* liveTransport = nullptr;

// Receive counters for the diagnostics: input, batch, checksum, other.
unsigned long long rxInput = 0, rxBatch = 0, rxChecksum = 0, rxOther = 0;

// Runs for each datagram before ENet parses it. Returning 1 keeps the datagram from ENet, 0 lets
// ENet handle it as usual.
int ENET_CALLBACK InterceptHook(ENetHost* host, ENetEvent* /*event*/)
{
    NetTransport* live = liveTransport;
    if (!live || !live->onRawPacket)
        return 0;
    return live->onRawPacket(host->receivedData, host->receivedDataLength) ? 1 : 0;
}

void CountReceived(uint8_t type)
{
    if (!ChecksumLogEnabled())
        return;
    switch (type) {
    case NetMsgInput: ++rxInput; break;
    case NetMsgChecksum: ++rxChecksum; break;
    case NetMsgInputBatch: ++rxBatch; break;
    default: ++rxOther; break;
    }
    // One summary line for every 140 messages counted, at 140, 280 and so on.
    unsigned long long total = rxInput + rxBatch + rxChecksum + rxOther;
    if (total != 0 && total % 140 == 0)
        std::fprintf(stderr, "[transport rx] input=%llu batch=%llu checksum=%llu other=%llu\n", rxInput,
                     rxBatch, rxChecksum, rxOther);
}

// ENet gives up on a reliable command once its resend interval has doubled five times, even while
// the peer's other datagrams keep arriving, and over a lossy link those intervals grow to tens of
// seconds. Here resends stay at most this far apart and that per-command limit is off: the link
// is lost when nothing has been heard for ENet's maximum time-out (or when the match says so).
constexpr enet_uint32 kMaxResendMs = 1000;
// The peer counts as heard while its last datagram is this recent.
constexpr enet_uint32 kHeardWindowMs = 2000;
// How long a closed connection waits for the peer to acknowledge the close.
constexpr enet_uint32 kCloseWaitMs = 2000;

// Edits ENet's own resend timers, so it has to run again around each service call: ENet sets new
// timers as it sends. `heard` says whether the peer has been heard from lately.
void BoundResends(ENetHost& host, bool heard)
{
    for (size_t i = 0; i < host.peerCount; ++i) {
        ENetPeer& peer = host.peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED)
            continue;
        ENetList& sent = peer.sentReliableCommands;
        for (ENetListIterator it = enet_list_begin(&sent); it != enet_list_end(&sent);
             it = enet_list_next(it)) {
            // The list node is the first member of ENetOutgoingCommand, which makes this cast
            // valid.
            auto& command = *reinterpret_cast<ENetOutgoingCommand*>(it);
            command.roundTripTimeout = std::min(command.roundTripTimeout, kMaxResendMs);
            command.roundTripTimeoutLimit = std::numeric_limits<enet_uint32>::max();
            // ENet does not look at a peer's time-outs before nextTimeout, so a shortened interval
            // has to move that forward too. A command sent at 5000 and cut from 4000 to 1000 ms is
            // due at 6000, not 9000. ENET_TIME_LESS copes with the clock wrapping.
            const enet_uint32 due = command.sentTime + command.roundTripTimeout;
            if (ENET_TIME_LESS(due, peer.nextTimeout))
                peer.nextTimeout = due;
        }
        // No unanswered command counts towards a time-out while the peer is heard.
        if (heard)
            peer.earliestTimeout = 0;
    }
}

// Closes connections the way ENet acknowledges, each serviced on a thread of its own until the
// peer has answered or kCloseWaitMs have passed: a close notice lost on the way is sent again, and
// messages queued just before it still go out first. Threads end by themselves; those left at exit
// are joined then.
class HostCloser {
public:
    static HostCloser& Instance()
    {
        static HostCloser closer;
        return closer;
    }
    // Exit waits here for the remaining threads, each bounded by its own close wait.
    ~HostCloser()
    {
        for (Closing& c : closing)
            c.thread.join();
    }
    // Takes over the host: the caller must drop both pointers, as the new thread uses and finally
    // destroys them. Everything done to the host here comes before that thread starts, so two
    // threads do not touch it at once.
    void Close(ENetHost* host, ENetPeer* peer)
    {
        host->intercept = nullptr;  // the live transport is the main thread's
        // The notice is queued behind the messages still waiting to go out.
        enet_peer_disconnect_later(peer, 0);
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = closing.begin(); it != closing.end();) {
            // Finished threads are collected at the next close. The flag is set as the thread's
            // last step, so this join hardly waits.
            if (it->done->load()) {
                it->thread.join();
                it = closing.erase(it);
            } else {
                ++it;
            }
        }
        // Shared between the thread and its list entry, so the thread need not touch the list or
        // its mutex.
        auto done = std::make_shared<std::atomic<bool>>(false);
        closing.push_back({std::thread([host, peer, done] {
                               Service(host, peer);
                               done->store(true);
                           }),
                           done});
    }

private:
    struct Closing {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // With 2000 ms in all, the first 1000 ms go to delivering queued messages and the rest to the
    // notice alone. The loop ends early on an error or once the disconnect is confirmed.
    static void Service(ENetHost* host, ENetPeer* peer)
    {
        const enet_uint32 start = enet_time_get();
        bool forced = false;
        for (;;) {
            const enet_uint32 waited = ENET_TIME_DIFFERENCE(enet_time_get(), start);
            if (waited >= kCloseWaitMs)
                break;
            // Queued messages that do not get through in half the time are given up for the notice.
            if (!forced && waited >= kCloseWaitMs / 2) {
                // Done once: enet_peer_disconnect throws away the queues before sending its
                // notice.
                forced = true;
                enet_peer_disconnect(peer, 0);
            }
            // False lets ENet's own time-out run, as nothing needs to keep this link alive.
            BoundResends(*host, false);
            ENetEvent event;
            const int got = enet_host_service(host, &event, 10);
            if (got < 0 || (got > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT))
                break;
            // Late messages have no receiver any more, but their packets still have to be freed.
            if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        // No answer came in time: one last notice goes out and the slot is reset without waiting.
        if (peer->state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
    }

    std::mutex mutex;
    std::list<Closing> closing;
};

ENetHost* CreateHost(const ENetAddress* address)
{
    // One peer, three channels and no bandwidth limits. A null address leaves the socket unbound,
    // which HostOnSocket relies on.
    ENetHost* host = enet_host_create(address, 1, 3, 0, 0);
    if (host)
        host->intercept = InterceptHook;
    return host;
}

}  // namespace

NetTransport::NetTransport() { enetInitialised = enet_initialize() == 0; }

// Disconnect comes first because it looks at `bridge` to choose how to close.
NetTransport::~NetTransport()
{
    Disconnect();
    if (enetInitialised)
        enet_deinitialize();
    agent.reset();
    bridge.reset();
}

NetTransport::NetTransport(NetTransport&& other) noexcept
{
    // Each object makes its own initialise call, so each destructor's deinitialise has a partner.
    // The source keeps its own flag.
    enetInitialised = enet_initialize() == 0;
    TakeFrom(other);
}

NetTransport& NetTransport::operator=(NetTransport&& other) noexcept
{
    if (this != &other) {
        // The old host must be closed before TakeFrom overwrites the pointers, or it would leak.
        Disconnect();
        agent.reset();
        bridge.reset();
        TakeFrom(other);
    }
    return *this;
}

// Moves the connection and its timing state and leaves the source idle with no host, so that its
// destructor closes nothing. The callbacks are not carried over: this object keeps those it has.
// The caller must have released its own host already.
void NetTransport::TakeFrom(NetTransport& other)
{
    host = other.host;
    peer = other.peer;
    state = other.state;
    bridge = std::move(other.bridge);
    agent = std::move(other.agent);
    datagramsSeen = other.datagramsSeen;
    lastHeardMs = other.lastHeardMs;
    heardAny = other.heardAny;
    other.host = nullptr;
    other.peer = nullptr;
    other.state = NetTransportState::Idle;
    other.datagramsSeen = 0;
    other.heardAny = false;
    // The hook must follow the host to its new owner. Without a host, the pointer is cleared only
    // if it named the source.
    if (host)
        liveTransport = this;
    else if (liveTransport == &other)
        liveTransport = nullptr;
}

NetTransport* NetTransport::LiveTransport() { return liveTransport; }

void NetTransport::AdoptIce(std::unique_ptr<NetIceBridgeBase> newBridge,
                            std::unique_ptr<NetIceAgentBase> newAgent)
{
    // Dropped explicitly so that the old agent goes before the old bridge; assigning the new
    // bridge directly would reverse that.
    agent.reset();
    bridge.reset();
    bridge = std::move(newBridge);
    agent = std::move(newAgent);
}

// Refused while a host exists, with the state left as it was. Only a failed creation sets Failed.
bool NetTransport::Listen(uint16_t port)
{
    if (host)
        return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    host = CreateHost(&address);
    if (!host) {
        state = NetTransportState::Failed;
        return false;
    }
    liveTransport = this;
    state = NetTransportState::Listening;
    return true;
}

// Needs an existing host. True means only that the attempt has begun: the outcome arrives as an
// event in Poll. A failed lookup or an occupied peer slot gives false.
bool NetTransport::ConnectHost(const std::string& address, uint16_t port)
{
    ENetAddress target{};
    if (address.empty() || enet_address_set_host(&target, address.c_str()) != 0)
        return false;
    target.port = port;
    // The peer is remembered only when the connection is made (connect event).
    return enet_host_connect(host, &target, 3, 0) != nullptr;
}

bool NetTransport::Connect(const std::string& address, uint16_t port)
{
    if (host)
        return false;
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    host = CreateHost(&any);
    if (!host) {
        state = NetTransportState::Failed;
        return false;
    }
    liveTransport = this;
    if (!ConnectHost(address, port)) {
        // The host is removed again, as a leftover one would make the next Connect return false at
        // once.
        enet_host_destroy(host);
        host = nullptr;
        liveTransport = nullptr;
        state = NetTransportState::Failed;
        return false;
    }
    state = NetTransportState::Connecting;
    return true;
}

// Connects out through the host already open, so the local port stays the same. Unlike in Connect,
// the host survives a failure and the call can be repeated.
bool NetTransport::ConnectExisting(const std::string& address, uint16_t port)
{
    if (!host || peer)
        return false;
    if (!ConnectHost(address, port)) {
        state = NetTransportState::Failed;
        return false;
    }
    state = NetTransportState::Connecting;
    return true;
}

// Runs ENet on a socket made elsewhere. On success the host owns it, and enet_host_destroy closes
// it; on failure it stays with the caller.
bool NetTransport::HostOnSocket(int udpSocket)
{
    if (host)
        return false;
    ENetHost* created = CreateHost(nullptr);
    if (!created)
        return false;
    // ENet's own socket is closed before being replaced, or its descriptor would leak.
    if (created->socket != ENET_SOCKET_NULL)
        enet_socket_destroy(created->socket);
    created->socket = static_cast<ENetSocket>(udpSocket);
    // ENet drains its socket until a read would block; a blocking socket would hang Poll.
    enet_socket_set_option(created->socket, ENET_SOCKOPT_NONBLOCK, 1);
    host = created;
    liveTransport = this;
    state = NetTransportState::Listening;
    return true;
}

// Can be called in any state, even with nothing open. It does not call onDisconnected, and it
// leaves the agent and bridge in place.
void NetTransport::Disconnect()
{
    // Over the ICE bridge the host's socket is the bridge's, which goes with this transport.
    if (peer && host && !bridge && peer->state == ENET_PEER_STATE_CONNECTED) {
        // The closer owns both now; clearing the pointers makes the steps below skip them.
        HostCloser::Instance().Close(host, peer);
        peer = nullptr;
        host = nullptr;
    }
    // Reached over the bridge, or when the peer is no longer in the connected state. A connect
    // attempt still under way has no `peer` yet and simply ends with the host.
    if (peer) {
        if (peer->state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_disconnect_now(peer, 0);  // notice sent and flushed unless already leaving
        else
            enet_peer_reset(peer);
        peer = nullptr;
    }
    if (host) {
        enet_host_destroy(host);
        host = nullptr;
    }
    if (liveTransport == this)
        liveTransport = nullptr;
    state = NetTransportState::Idle;
    datagramsSeen = 0;
    heardAny = false;
}

// Frees the peer slot but keeps the host and its port open for another connection. No disconnect
// event follows, so onDisconnected is not called.
bool NetTransport::DropPeer()
{
    if (!host)
        return false;
    // Walks the slots instead of using `peer`, which is still null while a connection is being set
    // up.
    for (size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_disconnect_now(&host->peers[i], 0);
    peer = nullptr;
    state = NetTransportState::Listening;
    return true;
}

// Must be called regularly, as both receiving and sending happen here. Returns false once there is
// no host, the link has ended or the state is Failed.
bool NetTransport::Poll()
{
    if (!host)
        return false;
    if (agent)
        agent->Poll();
    // Before servicing, so that ENet works with the shortened timers in this round.
    KeepLinkAlive();
    ENetEvent event;
    // The host is tested each time round because a callback may have called Disconnect. The zero
    // time-out keeps the call from waiting.
    while (host && enet_host_service(host, &event, 0) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (peer && event.peer != peer) {
                // Only one peer slot exists; anything else is not ours.
                enet_peer_reset(event.peer);
                break;
            }
            peer = event.peer;
            // ENet's packet throttle drops unreliable packets when round trips vary: input batches
            // are small and sent until acknowledged, so it never slows down (the peer is told too).
            enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                         ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
            state = NetTransportState::Connected;
            if (onConnected)
                onConnected();
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            // With `peer` still null this is a connect attempt that failed, and it is reported in
            // the same way as a lost link.
            if (peer && event.peer != peer)
                break;
            // The host stays open: ConnectExisting can try again, while Listen and Connect need a
            // Disconnect first.
            peer = nullptr;
            state = NetTransportState::Idle;
            if (onDisconnected)
                onDisconnected();
            return false;
        case ENET_EVENT_TYPE_RECEIVE: {
            // Destroyed however the handler leaves (one error may propagate from it).
            std::unique_ptr<ENetPacket, void (*)(ENetPacket*)> packet(event.packet, enet_packet_destroy);
            if (peer && event.peer == peer)
                HandlePacket(packet->data, packet->dataLength);
            break;
        }
        default: break;
        }
    }
    // A callback closed the host, and KeepLinkAlive below would dereference it.
    if (!host)
        return false;
    // Again, for what was received and sent during the loop.
    KeepLinkAlive();
    if (bridge)
        bridge->Pump();
    return state == NetTransportState::Listening || state == NetTransportState::Connecting ||
           state == NetTransportState::Connected;
}

// Any rise in ENet's datagram count marks the peer as heard now. After a last datagram at 10000 ms
// the link still counts as heard at 11999 but not at 12000. heardAny covers the time before the
// first datagram, when lastHeardMs means nothing. Needs a host.
void NetTransport::KeepLinkAlive()
{
    const enet_uint32 now = enet_time_get();
    if (host->totalReceivedPackets != datagramsSeen) {
        datagramsSeen = host->totalReceivedPackets;
        lastHeardMs = now;
        heardAny = true;
    }
    BoundResends(*host, heardAny && ENET_TIME_DIFFERENCE(now, lastHeardMs) < kHeardWindowMs);
}

// Byte 0 is the type. Fixed layouts must match their size exactly and most variable ones have a
// minimum; a packet that fails is dropped silently. Unset callbacks are skipped.
void NetTransport::HandlePacket(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxNetPacketSize || data == nullptr)
        return;
    const uint8_t type = data[0];
    CountReceived(type);
    switch (type) {
    case NetMsgInput:
        if (size == kInputMessageSize && onInput)
            onInput(NetGetU32(data + 1), data[5]);
        break;
    case NetMsgHello:
        if (size != kHelloMessageSize)
            break;
        // On a mismatch onHello is not called, so the values of a different protocol version are
        // not used.
        if (data[1] != kNetProtocolVersion) {
            std::fprintf(stderr,
                         "[transport] handshake protocol version mismatch: peer=%u local=%u \xe2\x80\x94 "
                         "peers must be on "
                         "the same build\n",
                         unsigned(data[1]), unsigned(kNetProtocolVersion));
            if (onVersionMismatch)
                onVersionMismatch(data[1]);
            break;
        }
        if (onHello)
            onHello(NetGetU32(data + 2), NetGetU32(data + 6));
        break;
    case NetMsgChecksum:
        if (size == kChecksumMessageSize && onChecksum)
            onChecksum(data[1], NetGetU32(data + 2), NetGetU32(data + 6));
        break;
    case NetMsgPlayerInfo:
        if (size == kPlayerInfoMessageSize && onPlayerInfo) {
            // Offsets follow EncodePlayerInfo: weapons 1 to 20, color 21, rgb 25 to 36, name 37 to
            // 60, health 61 to 64.
            PlayerInfo info;
            for (int i = 0; i < 5; ++i)
                info.weapons[i] = NetGetI32(data + 1 + 4 * i);
            info.color = NetGetI32(data + 21);
            for (int i = 0; i < 3; ++i)
                info.rgb[i] = NetGetI32(data + 25 + 4 * i);
            std::memcpy(info.name, data + 37, sizeof info.name);
            // The received name need not contain a terminator, so one is forced: at most 23
            // characters remain.
            info.name[sizeof info.name - 1] = '\0';
            info.health = NetGetI32(data + 61);
            onPlayerInfo(info);
        }
        break;
    case NetMsgMatchSettings:
        if (size == kMatchSettingsMessageSize && onMatchSettings) {
            // These offsets must change together with EncodeMatchSettings. Seven integers fill
            // bytes 1 to 28, loadChange is 29, the 40 table entries run from 30 to 189, three flag
            // bytes follow, and the last integer ends at 204.
            MatchSettingsData m;
            const uint8_t* p = data + 1;
            m.lives = NetGetI32(p + 0);
            m.loadingTime = NetGetI32(p + 4);
            m.gameMode = NetGetI32(p + 8);
            m.blood = NetGetI32(p + 12);
            m.maxBonuses = NetGetI32(p + 16);
            m.timeToLose = NetGetI32(p + 20);
            m.flagsToWin = NetGetI32(p + 24);
            m.loadChange = data[29];
            for (int i = 0; i < 40; ++i)
                m.weapTable[i] = NetGetI32(data + 30 + 4 * i);
            m.regenerateLevel = data[190];
            m.shadow = data[191];
            m.namesOnBonuses = data[192];
            m.bloodParticleMax = NetGetI32(data + 193);
            m.zoneTimeout = NetGetI32(data + 197);
            m.inputDelay = NetGetI32(data + 201);
            onMatchSettings(m);
        }
        break;
    case NetMsgMapData:
        if (size >= 6 && onMapData)
            onMapData(data + 1, size - 1);
        break;
    case NetMsgPause:
        if (onPause)
            onPause();
        break;
    case NetMsgResume:
        if (onResume)
            onResume();
        break;
    case NetMsgReady:
        if (size == kReadyMessageSize && onReady)
            onReady(data[1] != 0);
        break;
    case NetMsgLevelChoice:
        // The name is whatever follows the flag, without a terminator, so its length comes from
        // the packet size. Two bytes mean an empty name.
        if (size >= 2 && onLevelChoice)
            onLevelChoice(data[1] != 0, std::string(reinterpret_cast<const char*>(data + 2), size - 2));
        break;
    case NetMsgEndMatch:
        if (onEndMatch)
            onEndMatch();
        break;
    case NetMsgTcInfo:
        if (size >= 5 && onTcInfo)
            onTcInfo(NetGetU32(data + 1), std::string(reinterpret_cast<const char*>(data + 5), size - 5));
        break;
    case NetMsgTcRequest:
        if (size == kTcRequestMessageSize && onTcRequest)
            onTcRequest(data[1] != 0);
        break;
    case NetMsgTcData:
        if (size >= 2 && onTcData)
            onTcData(data + 1, size - 1);
        break;
    case NetMsgInputBatch: {
        if (size < kInputBatchHeaderSize)
            break;
        const uint8_t count = data[6];
        const uint8_t offset = data[7];
        // The exact size keeps the inputs and the trailer inside the packet. With 3 inputs the
        // encoder writes 8 + 3 + 8 = 19 bytes, and offset may then be 0, 1 or 2.
        if (count == 0 || size != kInputBatchHeaderSize + count + kInputBatchTrailerSize || offset >= count)
            break;
        const uint32_t start = NetGetU32(data + 2);
        const uint8_t* trailer = data + kInputBatchHeaderSize + count;
        // The acknowledgement is reported before the inputs. Start 100 with offset 2 gives 102 as
        // the current frame.
        if (onInputAck)
            onInputAck(data[1], start + offset, NetGetI32(trailer), NetGetI32(trailer + 4));
        // The input pointer leads into the packet, which Poll frees after this call: a handler
        // that needs the bytes later must copy them.
        if (onInputBatch)
            onInputBatch(data[1], start, count, data + kInputBatchHeaderSize, start + offset);
        break;
    }
    case NetMsgDisconnect:
        if (onDisconnect)
            onDisconnect();
        break;
    default: break;
    }
}

// Encoders.

std::vector<uint8_t> NetTransport::EncodeHello(uint32_t seed, uint32_t settingsHash)
{
    std::vector<uint8_t> out;
    NetWriter w{out};
    w.U8(NetMsgHello);
    w.U8(kNetProtocolVersion);
    w.U32(seed);
    w.U32(settingsHash);
    return out;
}

std::vector<uint8_t> NetTransport::EncodeChecksum(uint8_t epoch, uint32_t frame, uint32_t value)
{
    std::vector<uint8_t> out;
    NetWriter w{out};
    w.U8(NetMsgChecksum);
    w.U8(epoch);
    w.U32(frame);
    w.U32(value);
    return out;
}

std::vector<uint8_t> NetTransport::EncodePlayerInfo(const PlayerInfo& info)
{
    std::vector<uint8_t> out;
    NetWriter w{out};
    w.U8(NetMsgPlayerInfo);
    for (int32_t v : info.weapons)
        w.I32(v);
    w.I32(info.color);
    for (int32_t v : info.rgb)
        w.I32(v);
    // Copied so that the terminator can be forced without changing the caller's data. The field
    // goes out at its full 24 bytes, which keeps the message size fixed.
    char name[24] = {};
    std::memcpy(name, info.name, sizeof name);
    name[23] = '\0';
    w.Bytes(name, sizeof name);
    w.I32(info.health);
    return out;
}

std::vector<uint8_t> NetTransport::EncodeMatchSettings(const MatchSettingsData& m)
{
    std::vector<uint8_t> out;
    NetWriter w{out};
    w.U8(NetMsgMatchSettings);
    w.I32(m.lives);
    w.I32(m.loadingTime);
    w.I32(m.gameMode);
    w.I32(m.blood);
    w.I32(m.maxBonuses);
    w.I32(m.timeToLose);
    w.I32(m.flagsToWin);
    // Flags are sent as exactly 0 or 1, whatever non-zero value the struct holds.
    w.U8(m.loadChange ? 1 : 0);
    for (int32_t v : m.weapTable)
        w.I32(v);
    w.U8(m.regenerateLevel ? 1 : 0);
    w.U8(m.shadow ? 1 : 0);
    w.U8(m.namesOnBonuses ? 1 : 0);
    w.I32(m.bloodParticleMax);
    w.I32(m.zoneTimeout);
    w.I32(m.inputDelay);
    return out;
}

std::vector<uint8_t> NetTransport::EncodeBlobMessage(uint8_t type, const std::vector<uint8_t>& blob)
{
    std::vector<uint8_t> out;
    out.reserve(blob.size() + 1);
    out.push_back(type);
    out.insert(out.end(), blob.begin(), blob.end());
    return out;
}

std::vector<uint8_t> NetTransport::EncodeLevelChoice(bool random, const std::string& levelName)
{
    std::vector<uint8_t> out;
    NetWriter w{out};
    w.U8(NetMsgLevelChoice);
    w.U8(random ? 1 : 0);
    w.Bytes(levelName.data(), levelName.size());
    return out;
}

std::vector<uint8_t> NetTransport::EncodeTcInfo(uint32_t tcHash, const std::string& tcName)
{
    std::vector<uint8_t> out;
    NetWriter w{out};
    w.U8(NetMsgTcInfo);
    w.U32(tcHash);
    w.Bytes(tcName.data(), tcName.size());
    return out;
}

std::vector<uint8_t> NetTransport::EncodeInputBatch(uint8_t epoch, uint32_t startFrame, int count,
                                                    int currentOffset, const uint8_t* inputs,
                                                    int32_t ackFrame, int32_t heardFrame)
{
    std::vector<uint8_t> out;
    // Bad arguments give an empty vector, which SendOn ignores. The offset must lie within the
    // batch, the same condition HandlePacket applies on arrival.
    if (count <= 0 || count > kMaxInputBatchCount || count <= currentOffset || currentOffset < 0 || !inputs)
        return out;
    NetWriter w{out};
    w.U8(NetMsgInputBatch);
    w.U8(epoch);
    w.U32(startFrame);
    w.U8(uint8_t(count));
    w.U8(uint8_t(currentOffset));
    w.Bytes(inputs, size_t(count));
    w.I32(ackFrame);
    w.I32(heardFrame);
    return out;
}

// Senders.

void NetTransport::SendOn(uint8_t channel, bool reliable, const uint8_t* bytes, size_t size)
{
    // Without a peer the message is lost, not kept for later, and the caller is not told.
    if (!peer || size == 0)
        return;
    // ENet copies the bytes, so callers may pass locals and temporaries. Unreliable packets are
    // unsequenced: they can arrive in any order or not at all.
    ENetPacket* packet =
        enet_packet_create(bytes, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet)
        return;
    // ENet owns the packet only if the send succeeded; otherwise it has to be freed here. Success
    // means queued, and a later service call puts it on the wire.
    if (enet_peer_send(peer, channel, packet) < 0)
        enet_packet_destroy(packet);
}

// All reliable messages share channel 0, so they arrive in the order they were sent.
void NetTransport::SendReliable(const uint8_t* bytes, size_t size) { SendOn(0, true, bytes, size); }

void NetTransport::SendReliable(const std::vector<uint8_t>& bytes)
{
    SendReliable(bytes.data(), bytes.size());
}

void NetTransport::SendHello(uint32_t seed, uint32_t settingsHash)
{
    SendReliable(EncodeHello(seed, settingsHash));
}

void NetTransport::SendChecksum(uint8_t epoch, uint32_t frame, uint32_t value)
{
    std::vector<uint8_t> bytes = EncodeChecksum(epoch, frame, value);
    // A lost checksum is not repeated, and its own channel keeps it from waiting behind reliable
    // messages. Epoch and frame travel with it, so arrival order does not matter.
    SendOn(1, false, bytes.data(), bytes.size());
}

void NetTransport::SendPlayerInfo(const PlayerInfo& info) { SendReliable(EncodePlayerInfo(info)); }

void NetTransport::SendMatchSettings(const MatchSettingsData& data)
{
    SendReliable(EncodeMatchSettings(data));
}

void NetTransport::SendMapData(const std::vector<uint8_t>& blob)
{
    // SendOn would refuse as well, but testing here avoids copying a large blob for nothing.
    if (peer)
        SendReliable(EncodeBlobMessage(NetMsgMapData, blob));
}

void NetTransport::SendPause()
{
    const uint8_t b = NetMsgPause;
    SendReliable(&b, 1);
}

void NetTransport::SendResume()
{
    const uint8_t b = NetMsgResume;
    SendReliable(&b, 1);
}

void NetTransport::SendReady(bool ready)
{
    const uint8_t b[2] = {NetMsgReady, uint8_t(ready ? 1 : 0)};
    SendReliable(b, 2);
}

void NetTransport::SendLevelChoice(bool random, const std::string& levelName)
{
    SendReliable(EncodeLevelChoice(random, levelName));
}

void NetTransport::SendEndMatch()
{
    const uint8_t b = NetMsgEndMatch;
    SendReliable(&b, 1);
}

void NetTransport::SendTcInfo(uint32_t tcHash, const std::string& tcName)
{
    SendReliable(EncodeTcInfo(tcHash, tcName));
}

void NetTransport::SendTcRequest(bool sendTc)
{
    const uint8_t b[2] = {NetMsgTcRequest, uint8_t(sendTc ? 1 : 0)};
    SendReliable(b, 2);
}

void NetTransport::SendTcData(const std::vector<uint8_t>& blob)
{
    if (peer)
        SendReliable(EncodeBlobMessage(NetMsgTcData, blob));
}

// Queues a message for the peer and leaves the connection open: closing it is Disconnect's task.
void NetTransport::SendDisconnect()
{
    const uint8_t b = NetMsgDisconnect;
    SendReliable(&b, 1);
}

void NetTransport::SendInputBatch(uint8_t epoch, uint32_t startFrame, int count, int currentOffset,
                                  const uint8_t* inputs, int32_t ackFrame, int32_t heardFrame)
{
    if (!peer)
        return;
    std::vector<uint8_t> bytes =
        EncodeInputBatch(epoch, startFrame, count, currentOffset, inputs, ackFrame, heardFrame);
    // Not resent by ENet when lost. A batch the encoder refused is empty and stops at SendOn's
    // size test.
    SendOn(2, false, bytes.data(), bytes.size());
}
