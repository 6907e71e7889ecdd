/*
 * Learns the public address of a local UDP port by sending a STUN Binding request and reading the
 * mapped address out of the reply. Start launches one thread whose Run calls QueryStunServer for
 * the IPv4 server and then the IPv6 one. Each query builds a request, sends it up to kTries times
 * and lets ParseStunResponse check and decode the answer. Both results are stored together under
 * the mutex before `done` is set, so a reader that sees `done` finds them complete.
 */
#include "net/StunClient.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#ifndef TOVAK_STUN_SERVER
#define TOVAK_STUN_SERVER ""
#endif
#ifndef TOVAK_STUN_SERVER6
#define TOVAK_STUN_SERVER6 ""
#endif

namespace {

constexpr std::uint16_t kBindingRequest = 0x0001;
constexpr std::uint16_t kBindingSuccess = 0x0101;
constexpr std::uint16_t kMappedAddress = 0x0001;
constexpr std::uint16_t kXorMappedAddress = 0x0020;
constexpr int kTries = 2;
constexpr enet_uint32 kTryTimeoutMs = 2000;
constexpr std::size_t kResponseBufferSize = 512;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::string Ipv4Text(const std::uint8_t a[4])
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

std::string EnvOr(const char* name, const char* fallback)
{
    const char* env = std::getenv(name);
    return env && *env ? std::string(env) : std::string(fallback);
}

}  // namespace

std::string DefaultStunServer() { return EnvOr("TOVAK_STUN_SERVER", TOVAK_STUN_SERVER); }

std::string DefaultStunServerIpv6() { return EnvOr("TOVAK_STUN_SERVER6", TOVAK_STUN_SERVER6); }

StunRequest MakeStunBindingRequest()
{
    // Zeroing leaves bytes 2 and 3, the message length, at 0: the request has no attributes.
    StunRequest r{};
    r[0] = kBindingRequest >> 8;
    r[1] = kBindingRequest & 0xFF;
    r[4] = static_cast<std::uint8_t>(kStunMagicCookie >> 24);
    r[5] = static_cast<std::uint8_t>(kStunMagicCookie >> 16);
    r[6] = static_cast<std::uint8_t>(kStunMagicCookie >> 8);
    r[7] = static_cast<std::uint8_t>(kStunMagicCookie);
    std::random_device device;
    // Bytes 8 to 19 hold the transaction id that ParseStunResponse compares with the reply's.
    for (std::size_t i = 8; i < kStunHeaderSize; ++i)
        r[i] = static_cast<std::uint8_t>(device());
    return r;
}

StunResult ParseStunResponse(const std::uint8_t* bytes, std::size_t length, const StunRequest& request)
{
    StunResult xorResult, plainResult;
    if (!bytes || length < kStunHeaderSize)
        return {};
    if (U16(bytes) != kBindingSuccess || U32(bytes + 4) != kStunMagicCookie)
        return {};
    for (std::size_t i = 8; i < kStunHeaderSize; ++i)
        if (bytes[i] != request[i])
            return {};
    std::size_t attrLength = U16(bytes + 2);
    // A cut-off message is refused whole, while bytes beyond the declared length are ignored.
    if (length < kStunHeaderSize + attrLength)
        return {};
    const std::uint8_t* p = bytes + kStunHeaderSize;
    const std::uint8_t* end = p + attrLength;
    while (end - p >= 4) {
        std::uint16_t type = U16(p);
        std::size_t valueLength = U16(p + 2);
        const std::uint8_t* value = p + 4;
        // A value reaching past the end stops the walk, but an address found earlier still counts.
        if (static_cast<std::size_t>(end - value) < valueLength)
            break;
        if (type == kXorMappedAddress && valueLength >= 8) {
            std::uint8_t family = value[1];
            // The port is masked with the cookie's upper half, 0x2112: 0x6D5F on the wire gives
            // 0x4C4D, port 19533.
            std::uint16_t port = static_cast<std::uint16_t>(U16(value + 2) ^ (kStunMagicCookie >> 16));
            if (family == 1) {
                std::uint8_t a[4];
                // Bytes 4 to 7 of the reply were checked to be the cookie, so they can serve as
                // the mask.
                for (int k = 0; k < 4; ++k)
                    a[k] = value[4 + k] ^ bytes[4 + k];
                xorResult = {Ipv4Text(a), port};
            } else if (family == 2 && valueLength >= 20) {
                // XOR with the cookie followed by the transaction id: bytes 4..19 of the header.
                std::uint8_t a[16];
                for (int k = 0; k < 16; ++k)
                    a[k] = value[4 + k] ^ bytes[4 + k];
                char text[INET6_ADDRSTRLEN] = {};
                if (inet_ntop(AF_INET6, a, text, sizeof text))
                    xorResult = {text, port};
            }
        } else if (type == kMappedAddress && valueLength >= 8 && value[1] == 1) {
            plainResult = {Ipv4Text(value + 4), U16(value + 2)};
        }
        // Attributes start on four-byte boundaries: a value of 5 bytes takes up 8, one of 8 stays
        // 8.
        std::size_t padded = (valueLength + 3) & ~static_cast<std::size_t>(3);
        if (static_cast<std::size_t>(end - value) < padded)
            break;
        p = value + padded;
    }
    // The plain address is a fallback, whichever order the attributes came in.
    return xorResult.address.empty() ? plainResult : xorResult;
}

StunResult QueryStunServer(const std::string& server, std::uint16_t serverPort, std::uint16_t localPort)
{
    StunResult result;
    enet_initialize();
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL)
        return result;
    bool boundToGamePort = false;
    if (localPort != 0) {
        enet_socket_set_option(s, ENET_SOCKOPT_REUSEADDR, 1);
        ENetAddress local{};
        local.host = ENET_HOST_ANY;
        local.port = localPort;
        boundToGamePort = enet_socket_bind(s, &local) == 0;
    }
    ENetAddress to{};
    // The sockets here are IPv4 only: an IPv6 literal cannot be reached (and is not looked up).
    std::uint8_t v6[16];
    if (server.empty() || inet_pton(AF_INET6, server.c_str(), v6) == 1 ||
        enet_address_set_host(&to, server.c_str()) != 0) {
        enet_socket_destroy(s);
        return result;
    }
    to.port = serverPort;
    StunRequest request = MakeStunBindingRequest();
    std::uint8_t buffer[kResponseBufferSize];
    // Both tries send the same transaction id, so a late answer to the first is still accepted
    // during the second. A datagram that is rejected uses up its try.
    for (int attempt = 0; attempt < kTries && result.address.empty(); ++attempt) {
        ENetBuffer out;
        out.data = request.data();
        out.dataLength = request.size();
        if (enet_socket_send(s, &to, &out, 1) < 0)
            break;
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        // A time-out also returns 0, with the receive flag cleared, so both have to be checked.
        if (enet_socket_wait(s, &wait, kTryTimeoutMs) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE))
            continue;
        ENetAddress from{};
        ENetBuffer in;
        in.data = buffer;
        in.dataLength = sizeof buffer;
        int got = enet_socket_receive(s, &from, &in, 1);
        // The signed comparison also catches the negative result of a failed receive.
        if (got < static_cast<int>(kStunHeaderSize))
            continue;
        if (from.host != to.host || from.port != to.port)
            continue;
        result = ParseStunResponse(buffer, static_cast<std::size_t>(got), request);
    }
    enet_socket_destroy(s);
    if (localPort != 0 && !boundToGamePort)
        result.port = 0;
    return result;
}

StunClient::~StunClient()
{
    // The thread uses this object's members, so it must end first. With both servers silent that
    // can take 2 x 2 x 2000 ms = 8 s, plus name lookups.
    if (thread.joinable())
        thread.join();
}

void StunClient::Start(std::uint16_t port)
{
    // Test and set are one atomic step, so two simultaneous calls cannot both start a thread.
    if (started.exchange(true))
        return;
    // Written before the thread exists, so Run can read it without the lock.
    localPort = port;
    thread = std::thread([this] { Run(); });
}

std::pair<StunResult, StunResult> StunClient::GetResults()
{
    std::lock_guard<std::mutex> lock(mutex);
    return {ipv4, ipv6};
}

void StunClient::Run()
{
    StunResult a = QueryStunServer(ipv4Server, serverPort, localPort);
    StunResult b = QueryStunServer(ipv6Server, serverPort, localPort);
    {
        // The lock is taken after the slow queries, so GetResults does not wait for the network.
        std::lock_guard<std::mutex> lock(mutex);
        ipv4 = a;
        ipv6 = b;
    }
    done = true;
}
