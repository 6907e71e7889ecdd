/*
 * Starts a network session as host or joiner and shows its progress until a match begins or the
 * attempt ends. Enter creates the session, over the LAN or over a transport prepared beforehand,
 * and gives it to the front end, so it can live on after this screen. Update polls it and replaces
 * the screen according to its state, while Escape drops it. A LAN host also collects its local
 * addresses and asks a STUN server for the external one, which Draw lists for the other player.
 */
#include "ui/NetConnectState.h"

#include <utility>

#include "config/Settings.h"
#include "control/Controller.h"
#include "net/NetSession.h"
#include "platform/InputKeys.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "sound/DefaultSoundPlayer.h"
#include "tc/Common.h"
#include "ui/GamePlayState.h"
#include "ui/ModalBox.h"

namespace {

constexpr int kCentreX = 160;

// An IPv6 address contains colons itself, so the brackets keep the port's colon apart.
std::string AddressWithPort(const std::string& address, bool ipv6, std::uint16_t port)
{
    std::string text = ipv6 ? "[" + address + "]" : address;
    return text + ":" + std::to_string(port);
}

}  // namespace

NetConnectState::NetConnectState(int role, std::string address, std::uint16_t port)
    : role(role),
      address(std::move(address)),
      port(port),
      transport(std::make_unique<NetTransport>())
{}

// Takes over a transport that is already set up. `bridgeMode` makes Enter run the session over it
// and skip the address lookup.
NetConnectState::NetConnectState(int role, NetTransport&& prepared, std::string address, std::uint16_t port)
    : role(role),
      address(std::move(address)),
      port(port),
      bridgeMode(true),
      transport(std::make_unique<NetTransport>(std::move(prepared)))
{}

NetConnectState::~NetConnectState() = default;

// Puts new TC data into the front end and the parts that hold something derived from it. A null
// `common` is stored too, but palettes, colours and sound then stay as they were.
void InstallNetCommon(FrontEnd& fe, const std::shared_ptr<Common>& common)
{
    fe.common = common;
    if (!common)
        return;
    if (fe.screen320)
        fe.screen320->LoadPalettes(*common);
    if (fe.screen640)
        fe.screen640->LoadPalettes(*common);
    if (fe.settings)
        fe.SetModernColors(fe.settings->modernColors);
    // The cast gives null for no player or another kind of player, and both are skipped.
    if (auto* player = dynamic_cast<DefaultSoundPlayer*>(fe.soundPlayer.get()))
        player->SetCommon(common);
}

void NetConnectState::Enter()
{
    FrontEnd& fe = *frontEnd;
    FsNode tcDirectory;
    if (fe.settings)
        tcDirectory = fe.readRoot.GetChild("TC").GetChild(fe.settings->tc);
    auto session = std::make_shared<NetSession>(fe.common, fe.settings, tcDirectory);
    // The session outlives this screen: the handler holds the front end only.
    session->onCommonChanged = [&fe](std::shared_ptr<Common> common) { InstallNetCommon(fe, common); };
    bool started;
    // The transport is moved into the session, so this branch can use it only once per screen
    // object.
    if (bridgeMode)
        started = role == 1 ? session->JoinOverTransport(std::move(*transport), address, port)
                            : session->HostOverTransport(std::move(*transport));
    else if (role == 1)
        started = session->JoinLan(address, port);
    else
        started = session->HostLan(port);
    // Only a LAN host has an address to show: a joiner already has its target, and a bridge brings
    // its own connection.
    if (started && !bridgeMode && role == 0) {
        if (listAddresses)
            localAddresses = listAddresses();
        // Network play is IPv4 only: an IPv6 address is nothing a peer can join.
        std::erase_if(localAddresses, [](const LocalAddress& a) { return a.isIpv6; });
        stun = std::make_unique<StunClient>();
        stun->ipv4Server = stunIpv4Server;
        stun->ipv6Server = stunIpv6Server;
        stun->serverPort = stunPort;
        // Uses the hosting port, so the answer concerns the port that the other player has to
        // reach.
        stun->Start(port);
    }
    if (!started) {
        fe.pendingNotice = "FAILED TO START NETWORK";
        error = true;
        // Dropping the session here leaves `fe.netSession` null below, so no half-started session
        // stays in the front end.
        session.reset();
    }
    fe.netSession = std::move(session);
}

bool NetConnectState::Update()
{
    FrontEnd& fe = *frontEnd;
    if (error) {
        if (fe.pendingNotice.empty())
            return false;
        std::string text = std::move(fe.pendingNotice);
        fe.pendingNotice.clear();
        fe.ReplaceState(std::make_unique<InfoBoxState>(std::move(text), 160, 100, true));
        return false;
    }
    // Checked before polling, so a cancelled session does no more work, and the key press is
    // cleared before the screen leaves.
    if (fe.KeyPressed(kEscapeKey)) {
        fe.netSession.reset();
        fe.ClearInput();
        return false;
    }
    if (!fe.netSession)
        return false;
    NetSession& session = *fe.netSession;
    session.Poll();
    // The lookup finishes in its own time, so it is checked on each update. Once either address is
    // known, the results are not fetched again.
    if (stun && externalIpv4.address.empty() && externalIpv6.address.empty() && stun->done) {
        auto results = stun->GetResults();
        externalIpv4 = results.first;
        externalIpv6 = results.second;
    }
    switch (session.state) {
    case NetSessionState::InGame: {
        // The session stays in `fe.netSession`; only the controller changes hands, from sole to
        // shared ownership, before the game screen is put in place.
        std::unique_ptr<NetMatchController> controller = session.TakeController();
        fe.controller = std::shared_ptr<Controller>(std::move(controller));
        fe.ReplaceState(std::make_unique<GamePlayState>());
        return true;
    }
    case NetSessionState::Failed: {
        // The text is copied before the reset, because `session` refers to an object that the
        // reset may destroy.
        std::string text = session.failureText.empty() ? "CONNECTION FAILED" : session.failureText;
        fe.netSession.reset();
        fe.ReplaceState(std::make_unique<InfoBoxState>(std::move(text), 160, 100, true));
        return true;
    }
    case NetSessionState::PeerDisconnected:
        fe.netSession.reset();
        fe.ReplaceState(std::make_unique<InfoBoxState>("PEER DISCONNECTED", 160, 100, true));
        return true;
    default: return true;
    }
}

// Prepares an empty screen in the palette chosen by the settings, classic if there are none. A
// result other than null also guarantees `fe.common`, which Draw relies on to build its font.
ScreenSurface* ClearConnectScreen(FrontEnd& fe)
{
    if (!fe.screen320 || !fe.common)
        return nullptr;
    ScreenSurface& screen = *fe.screen320;
    const Common& common = *fe.common;
    bool modern = fe.settings && fe.settings->modernColors;
    screen.palette = modern ? common.modernPalette : common.classicPalette;
    screen.UpdatePalette();
    screen.Clear();
    return &screen;
}

void NetConnectState::Draw()
{
    FrontEnd& fe = *frontEnd;
    ScreenSurface* screen = ClearConnectScreen(fe);
    if (!screen)
        return;
    Font font(*fe.common);
    Bitmap& b = screen->bitmap;

    // Over the ICE bridge the address and port are the bridge's own end.
    std::string target =
        bridgeMode ? address : AddressWithPort(address, address.find(':') != std::string::npos, port);
    std::string title = role == 1 ? "CONNECTING TO " + target : "HOSTING ON PORT " + std::to_string(port);
    font.DrawTextCentered(b, title, kCentreX, 60, 50);

    // This text remains for session states not named below.
    const char* status = "CONNECTING...";
    if (!fe.netSession)
        status = "STARTING...";
    else if (fe.netSession->state == NetSessionState::Waiting)
        status = "WAITING FOR PEER...";
    else if (fe.netSession->state == NetSessionState::Handshaking)
        status = "HANDSHAKING...";
    font.DrawTextCentered(b, status, kCentreX, 72, 7);

    // Enter fills the list only for a LAN host, so a host over the bridge normally ends here too.
    if (role == 1 || localAddresses.empty()) {
        font.DrawTextCentered(b, "PRESS ESC TO CANCEL", kCentreX, 90, 6);
        return;
    }
    font.DrawTextCentered(b, "CONNECT USING:", kCentreX, 90, 6);
    // Rows are 10 pixels apart. Two local addresses take 100 and 110, the external one 120, and
    // the cancel hint then lands at 136.
    int y = 100;
    for (const LocalAddress& a : localAddresses) {
        font.DrawTextCentered(b, AddressWithPort(a.text, a.isIpv6, port), kCentreX, y, 7);
        y += 10;
    }
    if (!externalIpv4.address.empty()) {
        // A port of 0 means none was reported, so the hosting port is shown instead.
        std::uint16_t shown = externalIpv4.port != 0 ? externalIpv4.port : port;
        font.DrawTextCentered(b, AddressWithPort(externalIpv4.address, false, shown) + " (EXTERNAL)",
                              kCentreX, y, 45);
        y += 10;
    }
    font.DrawTextCentered(b, "PRESS ESC TO CANCEL", kCentreX, y + 6, 6);
}
