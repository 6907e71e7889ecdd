#pragma once
// The screen shown while a network match is set up: hosts or joins a LAN game (or runs the
// session over a prepared ICE transport), shows what it is doing and the host's addresses, and
// hands over to the game screen when the match starts.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/StunClient.h"
#include "platform/os/UdpSocket.h"
#include "ui/AppState.h"

class NetTransport;

class NetConnectState : public AppState {
public:
    // LAN: role 0 hosts on `port`, role 1 joins `address`:`port`.
    NetConnectState(int role, std::string address, std::uint16_t port);
    // Over a transport that already runs on the ICE bridge.
    NetConnectState(int role, NetTransport&& prepared, std::string address, std::uint16_t port);
    ~NetConnectState() override;

    void Enter() override;
    bool Update() override;
    void Draw() override;
    bool UsesMenuPalette() const override { return true; }

    int role;
    std::string address;
    std::uint16_t port;
    bool bridgeMode = false;
    bool error = false;
    std::vector<LocalAddress> localAddresses;
    std::unique_ptr<StunClient> stun;
    StunResult externalIpv4;
    StunResult externalIpv6;
    std::unique_ptr<NetTransport> transport;  // empty (LAN) or the prepared one

    // Where the host's address list and public address come from (the system and the STUN
    // servers of the build, unless a test puts in its own).
    std::function<std::vector<LocalAddress>()> listAddresses = ListLocalAddresses;
    std::string stunIpv4Server = DefaultStunServer();
    std::string stunIpv6Server = DefaultStunServerIpv6();
    std::uint16_t stunPort = kStunPort;
};

// The connect screens' backdrop: the 320x200 screen cleared under the menu palette of the chosen
// colours. Null while there is no screen or TC.
ScreenSurface* ClearConnectScreen(FrontEnd& frontEnd);

// What the connect screen's session does with a TC it received (or gave back): it becomes the
// front end's Common, with its palettes and sounds.
void InstallNetCommon(FrontEnd& frontEnd, const std::shared_ptr<Common>& common);
