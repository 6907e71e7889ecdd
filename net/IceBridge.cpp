/*
 * Joins ENet to an ICE agent with a pair of loopback UDP sockets. What ENet sends to the bridge
 * port is read by Pump and passed to the agent. What the agent receives is sent by the handler
 * that Create installs, from the bridge end to ENet's socket, so ENet sees the bridge's address as
 * its peer. Create starts by closing an earlier bridge, and Close detaches the handler before it
 * destroys the socket that handler uses.
 */
#include "net/IceBridge.h"

#include <enet/enet.h>

#include "net/IceAgent.h"

namespace {

constexpr std::size_t kPumpBufferSize = 2048;

ENetSocket MakeLoopbackSocket(ENetAddress& bound)
{
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL)
        return s;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system pick a free port; enet_socket_get_address below reads back which one
    // it was.
    address.port = 0;
    if (enet_socket_bind(s, &address) < 0 || enet_socket_get_address(s, &bound) < 0) {
        enet_socket_destroy(s);
        return ENET_SOCKET_NULL;
    }
    // Pump reads until a receive returns 0, so a blocking socket would hang it once the queue is
    // empty.
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(s, ENET_SOCKOPT_RCVBUF, IceBridge::kSocketBufferBytes);
    enet_socket_set_option(s, ENET_SOCKOPT_SNDBUF, IceBridge::kSocketBufferBytes);
    return s;
}

}  // namespace

IceBridge::~IceBridge() { Close(); }

int IceBridge::Create(IceAgent& iceAgent)
{
    Close();
    enet_initialize();
    ENetAddress enetAddress{}, bridgeAddress{};
    ENetSocket enetEnd = MakeLoopbackSocket(enetAddress);
    ENetSocket bridgeEnd = MakeLoopbackSocket(bridgeAddress);
    if (enetEnd == ENET_SOCKET_NULL || bridgeEnd == ENET_SOCKET_NULL) {
        if (enetEnd != ENET_SOCKET_NULL)
            enet_socket_destroy(enetEnd);
        if (bridgeEnd != ENET_SOCKET_NULL)
            enet_socket_destroy(bridgeEnd);
        return -1;
    }
    agent = &iceAgent;
    // Pump and Close test this token before they touch the raw agent pointer.
    agentAlive = iceAgent.Lifetime();
    enetSocket = static_cast<int>(enetEnd);
    bridgeSocket = static_cast<int>(bridgeEnd);
    bridgePort = bridgeAddress.port;
    enetHost = enetAddress.host;
    enetPort = enetAddress.port;
    // Runs on the ICE thread: straight from the bridge end to ENet's socket.
    ENetAddress to = enetAddress;
    // The socket and address are captured by value, so the ICE thread never reads members that the
    // main thread may be changing.
    agent->SetDataHandler([bridgeEnd, to](const std::uint8_t* data, std::size_t size) {
        ENetBuffer buffer;
        buffer.data = const_cast<std::uint8_t*>(data);
        buffer.dataLength = size;
        enet_socket_send(bridgeEnd, &to, &buffer, 1);
    });
    return enetSocket;
}

void IceBridge::Pump()
{
    if (bridgeSocket < 0 || !agent || agentAlive.expired())
        return;
    std::uint8_t data[kPumpBufferSize];
    for (;;) {
        ENetAddress from{};
        ENetBuffer buffer;
        buffer.data = data;
        buffer.dataLength = sizeof data;
        int got = enet_socket_receive(static_cast<ENetSocket>(bridgeSocket), &from, &buffer, 1);
        if (got == 0)
            break;
        if (got < 0) {
            // An oversized datagram is reported as an error; the socket itself still works.
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            // A zero timeout only asks whether more is waiting: if so the bad datagram is skipped,
            // otherwise the loop ends instead of spinning on the error.
            if (enet_socket_wait(static_cast<ENetSocket>(bridgeSocket), &wait, 0) != 0 ||
                !(wait & ENET_SOCKET_WAIT_RECEIVE))
                break;
            continue;
        }
        // Only what our own ENet end sent goes out over ICE.
        if (from.host != enetHost || from.port != enetPort)
            continue;
        agent->Send(data, static_cast<std::size_t>(got));
    }
}

void IceBridge::Close()
{
    // The agent may already be gone (its owner destroys it first).
    if (agent && !agentAlive.expired())
        agent->ClearDataHandler();
    agent = nullptr;
    agentAlive.reset();
    // Clearing the handler went through the agent's mutex, so no hand-over can still be sending on
    // this socket.
    if (bridgeSocket >= 0)
        enet_socket_destroy(static_cast<ENetSocket>(bridgeSocket));
    bridgeSocket = -1;
    enetSocket = -1;
    bridgePort = 0;
}

// Call it before Close, which sets enetSocket to -1 without closing it; after that this does
// nothing.
void IceBridge::CloseEnetEnd()
{
    if (enetSocket >= 0)
        enet_socket_destroy(static_cast<ENetSocket>(enetSocket));
    enetSocket = -1;
}
