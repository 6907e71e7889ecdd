/*
 * Talks to a signaling server over one non-blocking UDP socket to create or join a room and to
 * exchange addresses, credentials and candidates with the peer. CreateRoom or JoinRoom opens the
 * socket and sends the first request; after that the owner must keep calling Poll, which repeats
 * unanswered requests and reads replies. Each accepted datagram updates the shared state and then
 * calls the matching handler from inside Poll. Close drops the socket, the room code and the known
 * addresses.
 */
#include "net/SignalingClient.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef TOVAK_SIGNALING_SERVER
#define TOVAK_SIGNALING_SERVER ""
#endif

// A steady clock does not jump when the system time is changed, so resend intervals stay right.
std::uint64_t GetMonotonicMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string DefaultSignalingServer()
{
    // A non-empty environment variable wins over the value built in.
    const char* env = std::getenv("TOVAK_SIGNALING_SERVER");
    if (env && *env)
        return env;
    return TOVAK_SIGNALING_SERVER;
}

namespace {

constexpr std::size_t kCodeLength = 6;
// Datagrams sent start with a type byte and six code bytes, so further data begins at byte 7.
constexpr std::size_t kHeaderLength = 1 + kCodeLength;

// High byte first: 0x1F 0x90 gives 8080.
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::string Text(const std::uint8_t* p, std::size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

SignalingClient::SignalingClient() : clock(GetMonotonicMs) {}

SignalingClient::~SignalingClient() { Close(); }

// Falls back to the steady clock when `clock` has been emptied.
std::uint64_t SignalingClient::Now() const { return clock ? clock() : GetMonotonicMs(); }

bool SignalingClient::Open(const std::string& server, std::uint16_t port)
{
    // Reopening starts from a closed client, so no old socket or room data is left over.
    Close();
    enet_initialize();
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) {
        std::fprintf(stderr, "[signaling] ERROR: failed to create socket\n");
        return false;
    }
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    // Port 0 lets the system pick a free port, which LocalPort can report later.
    any.port = 0;
    if (enet_socket_bind(s, &any) < 0) {
        std::fprintf(stderr, "[signaling] ERROR: failed to create socket\n");
        enet_socket_destroy(s);
        return false;
    }
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    ENetAddress resolved{};
    if (server.empty() || enet_address_set_host(&resolved, server.c_str()) != 0) {
        std::fprintf(stderr, "[signaling] ERROR: failed to resolve '%s'\n", server.c_str());
        enet_socket_destroy(s);
        return false;
    }
    // Stored only after every step has worked: the failing paths destroy `s` themselves and leave
    // the client closed.
    socket = static_cast<int>(s);
    serverName = server;
    serverPort = port;
    serverHost = resolved.host;
    return true;
}

bool SignalingClient::CreateRoom(const std::string& server, std::uint16_t port)
{
    if (!Open(server, port))
        return false;
    roomCode.clear();
    SendCodeDatagram(kCreateRoom);
    state = SignalingState::Creating;
    lastSendMs = Now();
    resendCount = 0;
    return true;
}

bool SignalingClient::JoinRoom(const std::string& server, std::uint16_t port, const std::string& code)
{
    // Checked before Open, so a code of the wrong length leaves a running session untouched.
    if (code.size() != kCodeLength)
        return false;
    if (!Open(server, port))
        return false;
    // Must follow Open, whose Close clears the room code, and precede the send, which puts the
    // code in the datagram.
    roomCode = code;
    SendCodeDatagram(kJoinRoom);
    state = SignalingState::Joining;
    lastSendMs = Now();
    resendCount = 0;
    return true;
}

void SignalingClient::SendBytes(const std::uint8_t* data, std::size_t length)
{
    if (socket < 0)
        return;
    ENetAddress to{};
    to.host = serverHost;
    to.port = serverPort;
    ENetBuffer buffer;
    buffer.data = const_cast<std::uint8_t*>(data);
    buffer.dataLength = length;
    // The result is not checked: a lost create or join request is covered by the resends in Poll,
    // while other datagrams go out once per call.
    enet_socket_send(static_cast<ENetSocket>(socket), &to, &buffer, 1);
}

void SignalingClient::SendCodeDatagram(std::uint8_t type)
{
    std::uint8_t out[kHeaderLength] = {};
    out[0] = type;
    // CreateRoom carries no code; the others the current one (zeros while none is known).
    if (type != kCreateRoom && roomCode.size() == kCodeLength)
        std::memcpy(out + 1, roomCode.data(), kCodeLength);
    SendBytes(out, sizeof out);
}

void SignalingClient::SendKeepalive() { SendCodeDatagram(kKeepalive); }

void SignalingClient::SendEndOfCandidates() { SendCodeDatagram(kEndOfCandidates); }

void SignalingClient::SendCredentials(const std::string& ufrag, const std::string& pwd)
{
    // Each length travels in one byte, so longer strings are not sent at all. A 4-character ufrag
    // and a 22-character pwd make 7 + 1 + 4 + 1 + 22 = 35 bytes.
    if (socket < 0 || ufrag.size() > 255 || pwd.size() > 255)
        return;
    std::vector<std::uint8_t> out(kHeaderLength, 0);
    out[0] = kCredentials;
    if (roomCode.size() == kCodeLength)
        std::memcpy(out.data() + 1, roomCode.data(), kCodeLength);
    out.push_back(static_cast<std::uint8_t>(ufrag.size()));
    out.insert(out.end(), ufrag.begin(), ufrag.end());
    out.push_back(static_cast<std::uint8_t>(pwd.size()));
    out.insert(out.end(), pwd.begin(), pwd.end());
    SendBytes(out.data(), out.size());
}

void SignalingClient::SendCandidate(const std::string& candidate)
{
    if (socket < 0 || candidate.size() > 0xFFFF)
        return;
    std::vector<std::uint8_t> out(kHeaderLength, 0);
    out[0] = kCandidate;
    if (roomCode.size() == kCodeLength)
        std::memcpy(out.data() + 1, roomCode.data(), kCodeLength);
    // The length takes two bytes, high byte first: 300 is sent as 1 and 44.
    out.push_back(static_cast<std::uint8_t>(candidate.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(candidate.size() & 0xFF));
    out.insert(out.end(), candidate.begin(), candidate.end());
    SendBytes(out.data(), out.size());
}

void SignalingClient::Close()
{
    // Closing twice is harmless, since -1 marks a socket already gone.
    if (socket >= 0)
        enet_socket_destroy(static_cast<ENetSocket>(socket));
    socket = -1;
    state = SignalingState::Closed;
    roomCode.clear();
    peerAddresses.clear();
    message85Value = 0;
    std::memset(message85Bytes, 0, sizeof message85Bytes);
}

std::uint16_t SignalingClient::LocalPort() const
{
    if (socket < 0)
        return 0;
    ENetAddress local{};
    if (enet_socket_get_address(static_cast<ENetSocket>(socket), &local) < 0)
        return 0;
    return local.port;
}

void SignalingClient::Poll()
{
    if (socket < 0)
        return;
    // Repeats the request only while its answer is outstanding. After kMaxResends repeats the
    // state stays as it is and Poll just listens.
    if ((state == SignalingState::Creating || state == SignalingState::Joining) &&
        resendCount < kMaxResends) {
        std::uint64_t now = Now();
        if (now - lastSendMs >= kResendIntervalMs) {
            ++resendCount;
            SendCodeDatagram(state == SignalingState::Creating ? kCreateRoom : kJoinRoom);
            lastSendMs = now;
        }
    }
    std::uint8_t buffer[kReceiveBufferSize];
    // A handler may close the client (socket -1): stop reading then.
    while (socket >= 0) {
        // With a timeout of 0 the wait only asks whether data is there, so Poll drains what has
        // arrived without blocking.
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(static_cast<ENetSocket>(socket), &wait, 0) != 0)
            break;
        if (!(wait & ENET_SOCKET_WAIT_RECEIVE))
            break;
        ENetAddress from{};
        ENetBuffer buf;
        buf.data = buffer;
        buf.dataLength = sizeof buffer;
        int got = enet_socket_receive(static_cast<ENetSocket>(socket), &from, &buf, 1);
        if (got <= 0)
            break;
        // Other senders' datagrams are dropped, and reading goes on with the next one.
        if (from.host != serverHost || from.port != serverPort)
            continue;
        HandleServerDatagram(buffer, static_cast<std::size_t>(got));
    }
}

void SignalingClient::ReadTail(const std::uint8_t* data, std::size_t length)
{
    // 7: length L1, 8..: string; then length L2 and its string.
    if (length < 8)
        return;
    std::size_t l1 = data[7];
    // The 9 covers the header and both length bytes, so the second length at 8 + l1 is known to be
    // present before it is read. A datagram cut short after the first string still updates
    // tail[0].
    if (length < 9 + l1)
        return;
    tail[0] = Text(data + 8, l1);
    std::size_t l2 = data[8 + l1];
    if (length < 9 + l1 + l2)
        return;
    tail[1] = Text(data + 9 + l1, l2);
}

void SignalingClient::HandleServerDatagram(const std::uint8_t* data, std::size_t length)
{
    if (!data || length == 0)
        return;
    // Where a case changes the state, it does so before calling the handler, so a handler that
    // closes the client leaves it Closed.
    switch (data[0]) {
    case kRoomCreated: {
        if (length <= kCodeLength)
            return;
        roomCode = Text(data + 1, kCodeLength);
        ReadTail(data, length);
        state = SignalingState::RoomCreated;
        // The handler gets a copy, because a Close inside it would clear roomCode.
        std::string code = roomCode;
        if (onRoomCreated)
            onRoomCreated(code);
        break;
    }
    case kPeerJoined:
        if (length > kHeaderLength)
            ReadTail(data, length);
        // While Joining this answers the own request; in any other state it reports the other
        // side's arrival and leaves the state alone.
        if (state == SignalingState::Joining) {
            state = SignalingState::Joined;
            if (onJoined)
                onJoined();
        } else if (onPeerJoined) {
            onPeerJoined();
        }
        break;
    case kPeerAddress: {
        // Byte 7 holds the family, 8 and 9 the port, and the address starts at 10: four bytes for
        // IPv4, so at least 14 in all, or sixteen for IPv6, so at least 26.
        if (length <= 13)
            return;
        PeerAddress peer;
        peer.family = data[7] == 4 ? 4 : 6;
        peer.port = ReadU16(data + 8);
        char text[64] = {};
        if (peer.family == 4) {
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", data[10], data[11], data[12], data[13]);
        } else {
            if (length < 26 || !inet_ntop(AF_INET6, data + 10, text, sizeof text))
                return;
        }
        peer.address = text;
        // An address already known is neither stored nor reported again, and past
        // kMaxPeerAddresses new ones are ignored too.
        for (const PeerAddress& known : peerAddresses)
            if (known.family == peer.family && known.port == peer.port && known.address == peer.address)
                return;
        if (peerAddresses.size() >= kMaxPeerAddresses)
            return;
        peerAddresses.push_back(peer);
        if (onPeerAddress)
            onPeerAddress(peer);
        break;
    }
    case kMessage84:
        state = SignalingState::Message84;
        if (onMessage84)
            onMessage84();
        break;
    case kMessage85:
        if (length <= 16)
            return;
        message85Value = ReadU16(data + 7);
        std::memcpy(message85Bytes, data + 9, sizeof message85Bytes);
        state = SignalingState::Message85;
        if (onMessage85)
            onMessage85(message85Value);
        break;
    case kRoomExpired:
        std::fprintf(stderr, "[signaling] room expired\n");
        state = SignalingState::Ended;
        if (onRoomExpired)
            onRoomExpired();
        break;
    case kPeerCredentials: {
        if (length < 8)
            return;
        std::size_t u = data[7];
        // Both lengths are checked before any text is read: with u = 4 and p = 22 the datagram
        // needs at least 9 + 4 + 22 = 35 bytes.
        if (length < 9 + u)
            return;
        std::size_t p = data[8 + u];
        if (length < 9 + u + p)
            return;
        std::string ufrag = Text(data + 8, u);
        std::string pwd = Text(data + 9 + u, p);
        state = SignalingState::CredentialsReceived;
        if (onPeerCredentials)
            onPeerCredentials(ufrag, pwd);
        break;
    }
    case kPeerCandidate: {
        if (length < 9)
            return;
        std::size_t l = ReadU16(data + 7);
        // Bytes 7 and 8 hold the length, so the text starts at 9; a datagram shorter than it
        // claims is ignored.
        if (length < 9 + l)
            return;
        if (onPeerCandidate)
            onPeerCandidate(Text(data + 9, l));
        break;
    }
    case kPeerEndOfCandidates:
        if (onPeerEndOfCandidates)
            onPeerEndOfCandidates();
        break;
    case kError: {
        // The text starts at byte 2; a shorter datagram still ends the session, with an empty
        // text.
        std::string text = length >= 3 ? Text(data + 2, length - 2) : std::string();
        std::fprintf(stderr, "[signaling] ERROR from server: %s\n", text.c_str());
        state = SignalingState::Ended;
        if (onError)
            onError(text);
        break;
    }
    default: break;
    }
}
