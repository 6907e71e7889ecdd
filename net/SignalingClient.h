#pragma once
// Client of the room-based signaling server: the host asks for a room and gets its six-character
// code, the client joins with the code, and the server relays both sides' ICE credentials and
// candidates. One UDP socket; everything runs on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr std::uint16_t kSignalingPort = 19533;

// Milliseconds of the system's steady clock.
std::uint64_t GetMonotonicMs();

// The signaling server's host name: the build's TOVAK_SIGNALING_SERVER definition (empty when the
// build names none: online play then fails to reach a server), overridden
// by the TOVAK_SIGNALING_SERVER environment variable when that is set and not empty.
std::string DefaultSignalingServer();

enum class SignalingState : int {
    Closed = 0,
    Creating = 1,
    RoomCreated = 2,
    Joining = 3,
    Joined = 4,
    Message84 = 5,
    Message85 = 6,
    CredentialsReceived = 7,
    Ended = 8,
};

struct PeerAddress {
    std::uint8_t family = 4;  // 4 or 6
    std::string address;
    std::uint16_t port = 0;
};

class SignalingClient {
public:
    // The peer addresses kept; the server repeats them, and a repeat or any further one is ignored.
    static constexpr std::size_t kMaxPeerAddresses = 8;

    // Server datagram types.
    enum : std::uint8_t {
        kCreateRoom = 0x01,
        kJoinRoom = 0x02,
        kKeepalive = 0x06,
        kCredentials = 0x07,
        kCandidate = 0x08,
        kEndOfCandidates = 0x09,
        kRoomCreated = 0x81,
        kPeerJoined = 0x82,
        kPeerAddress = 0x83,
        kMessage84 = 0x84,
        kMessage85 = 0x85,
        kRoomExpired = 0x86,
        kPeerCredentials = 0x87,
        kPeerCandidate = 0x88,
        kPeerEndOfCandidates = 0x89,
        kError = 0x8F,
    };
    static constexpr int kMaxResends = 5;
    static constexpr std::uint64_t kResendIntervalMs = 2000;
    static constexpr std::size_t kReceiveBufferSize = 2048;

    std::function<void(const std::string& code)> onRoomCreated;
    std::function<void()> onPeerJoined;
    std::function<void()> onJoined;
    std::function<void(const PeerAddress&)> onPeerAddress;
    std::function<void()> onMessage84;
    std::function<void(std::uint16_t value)> onMessage85;
    std::function<void(const std::string& ufrag, const std::string& pwd)> onPeerCredentials;
    std::function<void(const std::string& candidate)> onPeerCandidate;
    std::function<void()> onPeerEndOfCandidates;
    std::function<void(const std::string& text)> onError;
    std::function<void()> onRoomExpired;

    // The clock for resends (GetMonotonicMs unless a test puts in its own).
    std::function<std::uint64_t()> clock;

    SignalingClient();
    ~SignalingClient();
    SignalingClient(const SignalingClient&) = delete;
    SignalingClient& operator=(const SignalingClient&) = delete;

    // Creates the socket (any address, port 0) and resolves the server. False on failure.
    bool Open(const std::string& server, std::uint16_t port);
    bool CreateRoom(const std::string& server, std::uint16_t port);
    // The code must be exactly six characters; nothing is sent otherwise.
    bool JoinRoom(const std::string& server, std::uint16_t port, const std::string& code);
    // Resends CreateRoom / JoinRoom when due, then handles every waiting server datagram.
    void Poll();

    void SendKeepalive();
    // Nothing is sent for a ufrag or pwd longer than 255 bytes.
    void SendCredentials(const std::string& ufrag, const std::string& pwd);
    // Nothing is sent for a candidate longer than 65535 bytes.
    void SendCandidate(const std::string& candidate);
    void SendEndOfCandidates();
    void Close();

    // Handles one datagram from the server (Poll checks the sender before calling it).
    void HandleServerDatagram(const std::uint8_t* data, std::size_t length);

    SignalingState State() const { return state; }
    const std::string& RoomCode() const { return roomCode; }
    bool IsOpen() const { return socket >= 0; }
    int ResendCount() const { return resendCount; }
    // The bound local port (0 without a socket).
    std::uint16_t LocalPort() const;
    const std::vector<PeerAddress>& PeerAddresses() const { return peerAddresses; }
    std::uint16_t Message85Value() const { return message85Value; }
    const std::string& TailString(int index) const { return tail[index & 1]; }

private:
    void SendCodeDatagram(std::uint8_t type);
    void SendBytes(const std::uint8_t* data, std::size_t length);
    void ReadTail(const std::uint8_t* data, std::size_t length);
    std::uint64_t Now() const;

    int socket = -1;
    SignalingState state = SignalingState::Closed;
    std::string roomCode;
    std::string serverName;
    std::uint16_t serverPort = 0;
    std::vector<PeerAddress> peerAddresses;
    std::uint16_t message85Value = 0;
    std::uint8_t message85Bytes[8] = {};
    std::string tail[2];
    std::uint64_t lastSendMs = 0;
    int resendCount = 0;
    std::uint32_t serverHost = 0;  // IPv4, network byte order
};
