#pragma once
// Gives ENet an ordinary UDP socket over an ICE connection: two UDP sockets on the loopback
// address, one handed to ENet, the other (the bridge end) forwarding between ENet and ICE.
#include <cstdint>
#include <memory>

#include "net/Transport.h"

class IceAgent;

class IceBridge : public NetIceBridgeBase {
public:
    static constexpr int kSocketBufferBytes = 0x40000;

    IceBridge() = default;
    ~IceBridge() override;
    IceBridge(const IceBridge&) = delete;
    IceBridge& operator=(const IceBridge&) = delete;

    // Makes both sockets (127.0.0.1, system-chosen ports) and installs the agent's data
    // hand-over. Returns the ENet-end socket, or -1 on failure (nothing left behind).
    int Create(IceAgent& agent);
    // Forwards every datagram waiting at the bridge end (what ENet sent) through the agent.
    void Pump() override;
    // Detaches from the agent and closes the bridge end; the ENet end is left to ENet.
    void Close();
    // Closes the ENet end too (when ENet did not take it).
    void CloseEnetEnd();

    // The bridge end's port: the address ENet's client connects to, on 127.0.0.1.
    std::uint16_t Port() const { return bridgePort; }
    int EnetSocket() const { return enetSocket; }

private:
    int enetSocket = -1;
    int bridgeSocket = -1;
    std::uint16_t bridgePort = 0;
    std::uint32_t enetHost = 0;  // network byte order
    std::uint16_t enetPort = 0;
    IceAgent* agent = nullptr;
    std::weak_ptr<const void> agentAlive;
};
