/*
 * Brings two players together for an online match: a signaling room carries the ICE credentials
 * and candidates of both sides until ICE connects. Enter starts the ICE agent and then the room;
 * after that the callbacks of the agent and of the signaling client set text lines and flags,
 * while Update polls both and acts on the flags. Candidates found before the peer is present wait
 * in pendingCandidates. Once ICE is connected, agent and bridge move into a NetTransport and
 * NetConnectState replaces this screen. Failures set error, which stops the polling and keeps the
 * status text up until a key is pressed.
 */
#include "ui/OnlineConnectState.h"

#include <cstdio>
#include <utility>

#include "config/Settings.h"
#include "net/IceAgent.h"
#include "net/IceBridge.h"
#include "net/Transport.h"
#include "platform/InputKeys.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/NetConnectState.h"

namespace {

constexpr int kCentreX = 160;
constexpr std::uint32_t kEnterKey = 28;

}  // namespace

OnlineConnectState::OnlineConnectState(int role, std::string roomCode)
    : role(role),
      roomCode(std::move(roomCode))
{}

OnlineConnectState::~OnlineConnectState()
{
    signaling.Close();
    pendingCandidates.clear();
    // The agent (and its thread) goes before the bridge it hands data to.
    iceAgent.reset();
    iceBridge.reset();
}

void OnlineConnectState::Enter()
{
    std::fprintf(stderr, "[online] enter: role=%s roomCode='%s'\n", role == 0 ? "Host" : "Client",
                 roomCode.c_str());
    roomLine = role == 1 ? "JOINING ROOM " + roomCode + "..." : "CREATING ONLINE ROOM...";
    statusLine = "SETTING UP ICE...";

    // As in the destructor, an earlier agent goes before the bridge it hands data to.
    iceAgent.reset();
    iceBridge.reset();
    iceAgent = std::make_unique<IceAgent>();
    iceBridge = std::make_unique<IceBridge>();

    // The callbacks are set before Start so that no early candidate is lost. If three candidates
    // are found before the peer arrives, they are queued and sent by FlushPendingCandidates; a
    // fourth found afterwards goes out directly.
    iceAgent->onCandidate = [this](const std::string& candidate) {
        if (signalingReady)
            signaling.SendCandidate(candidate);
        else
            pendingCandidates.push_back(candidate);
    };
    // The flag is kept even when signaling is not ready, because FlushPendingCandidates needs it
    // to send the end marker later.
    iceAgent->onGatheringDone = [this] {
        gatheringDone = true;
        if (signalingReady)
            signaling.SendEndOfCandidates();
    };
    iceAgent->onStateChanged = [this](IceAgent::State state) {
        std::fprintf(stderr, "[online] ICE state: %d\n", static_cast<int>(state));
        switch (state) {
        case IceAgent::Gathering: statusLine = "GATHERING CANDIDATES..."; break;
        case IceAgent::Connecting: statusLine = "ICE CONNECTING..."; break;
        // Only a flag is set here. The handover moves the agent into the transport, which must not
        // happen inside the agent's own callback, so Update does it after polling.
        case IceAgent::Connected:
            iceConnected = true;
            statusLine = "CONNECTED! STARTING GAME...";
            break;
        case IceAgent::Failed:
            statusLine = "CONNECTION FAILED";
            error = true;
            break;
        default: break;
        }
    };

    IceConfig config;
    config.stunHost = stunServer;
    config.stunPort = stunPort;
    config.turnPort = 3478;
    config.localAddresses = iceLocalAddresses;
    iceAgent->Start(config);

    // Comes after the agent's start, because OnPeerReady reads the agent's local credentials as
    // soon as the peer is there.
    StartSignaling();
}

// For a host this fills roomCode, which was empty until now; Draw shows the code only when it is
// not empty.
void OnlineConnectState::onRoomCreated(const std::string& code)
{
    std::fprintf(stderr, "[online] onRoomCreated: code=%s\n", code.c_str());
    roomCode = code;
    roomLine = "ROOM CODE: " + code;
    statusLine = "WAITING FOR PEER...";
}

void OnlineConnectState::onError(const std::string& text)
{
    std::fprintf(stderr, "[online] onError: %s\n", text.c_str());
    statusLine = "ERROR: " + text;
    error = true;
}

// Both roles meet here: the host through onPeerJoined, the joining side through onJoined.
// Credentials go out first, then the queued candidates.
void OnlineConnectState::OnPeerReady()
{
    signalingReady = true;
    signaling.SendCredentials(iceAgent ? iceAgent->GetLocalUfrag() : std::string(),
                              iceAgent ? iceAgent->GetLocalPwd() : std::string());
    FlushPendingCandidates();
}

void OnlineConnectState::StartSignaling()
{
    signaling.onRoomCreated = [this](const std::string& code) { onRoomCreated(code); };
    signaling.onPeerJoined = [this] {
        std::fprintf(stderr, "[online] onPeerJoined\n");
        statusLine = "PEER JOINED! EXCHANGING ICE...";
        OnPeerReady();
    };
    signaling.onJoined = [this] {
        std::fprintf(stderr, "[online] join acknowledged\n");
        statusLine = "JOINED! EXCHANGING ICE...";
        OnPeerReady();
    };
    signaling.onPeerCredentials = [this](const std::string& ufrag, const std::string& pwd) {
        std::fprintf(stderr, "[online] onPeerCredentials: ufrag=%s\n", ufrag.c_str());
        if (iceAgent)
            iceAgent->SetRemoteCredentials(ufrag, pwd);
    };
    // A candidate that arrives while there is no started agent is dropped, not queued.
    signaling.onPeerCandidate = [this](const std::string& candidate) {
        if (iceAgent && iceAgent->IsStarted())
            iceAgent->AddRemoteCandidate(candidate);
    };
    // libnice waits for the peer's last candidate before it gives up on the checks.
    signaling.onPeerEndOfCandidates = [this] {
        if (iceAgent)
            iceAgent->SetRemoteGatheringDone();
    };
    signaling.onError = [this](const std::string& text) { onError(text); };
    signaling.onRoomExpired = [this] {
        std::fprintf(stderr, "[online] onRoomExpired\n");
        statusLine = "ROOM EXPIRED";
        error = true;
    };
    bool ok = role == 0 ? signaling.CreateRoom(signalingServer, signalingPort)
                        : signaling.JoinRoom(signalingServer, signalingPort, roomCode);
    if (!ok) {
        statusLine = "FAILED TO REACH SIGNALING SERVER";
        error = true;
    }
}

// Sends the queue in the order of discovery and empties it, so a second call repeats no candidate.
// The end marker must come last; if gathering is still running, onGatheringDone sends it instead.
void OnlineConnectState::FlushPendingCandidates()
{
    for (const std::string& candidate : pendingCandidates)
        signaling.SendCandidate(candidate);
    pendingCandidates.clear();
    if (gatheringDone)
        signaling.SendEndOfCandidates();
}

bool OnlineConnectState::Update()
{
    FrontEnd& fe = *frontEnd;
    // After an error neither ICE nor signaling is polled any more; the screen just waits for
    // Escape or Enter.
    if (error) {
        if (fe.KeyPressed(kEscapeKey) || fe.KeyPressed(kEnterKey)) {
            if (iceAgent)
                iceAgent->Stop();
            signaling.Close();
            return false;
        }
        return true;
    }
    if (fe.KeyPressed(kEscapeKey)) {
        if (iceAgent)
            iceAgent->Stop();
        signaling.Close();
        fe.ClearInput();
        return false;
    }
    if (iceAgent)
        iceAgent->Poll();
    signaling.Poll();
    SignalingState s = signaling.State();
    if (s != SignalingState::Closed && s != SignalingState::Ended) {
        std::uint64_t now = clock ? clock() : GetMonotonicMs();
        // The comparison is strict: 5000 ms after the last keepalive nothing is sent, at 5001 ms
        // one is. With lastKeepaliveMs starting at 0, the first goes out as soon as the clock
        // reads more than 5000.
        if (now - lastKeepaliveMs > kKeepaliveIntervalMs) {
            signaling.SendKeepalive();
            lastKeepaliveMs = now;
        }
    }
    if (iceConnected) {
        OnIceConnected();
        iceConnected = false;
    }
    return true;
}

// Closes the room, builds the bridge, puts the ENet host on its socket and only then gives
// everything away. Both failure exits come before the move, so agent and bridge still belong to
// this state and the error screen can stop the agent.
void OnlineConnectState::OnIceConnected()
{
    std::fprintf(stderr, "[online] ICE connected — creating bridge and transitioning to game\n");
    signaling.Close();
    if (!iceAgent || !iceBridge)
        return;
    int socket = iceBridge->Create(*iceAgent);
    if (socket < 0) {
        std::fprintf(stderr, "[online] ERROR: failed to create ICE bridge\n");
        statusLine = "BRIDGE CREATION FAILED";
        error = true;
        return;
    }
    std::uint16_t bridgePort = iceBridge->Port();
    NetTransport transport;
    if (!transport.HostOnSocket(socket)) {
        std::fprintf(stderr, "[online] ERROR: failed to create ENet host on bridge socket\n");
        statusLine = "ENET BRIDGE SETUP FAILED";
        error = true;
        iceBridge->CloseEnetEnd();
        return;
    }
    // The callbacks capture this state, but the agent lives on inside the transport, so they must
    // be gone before the state is replaced.
    iceAgent->ClearEventCallbacks();
    transport.AdoptIce(std::move(iceBridge), std::move(iceAgent));
    // The joining side connects to its own loopback bridge port, behind which ICE carries the
    // data. The host needs no target and passes an empty address and port 0.
    if (role == 1)
        frontEnd->ReplaceState(
            std::make_unique<NetConnectState>(1, std::move(transport), "127.0.0.1", bridgePort));
    else
        frontEnd->ReplaceState(std::make_unique<NetConnectState>(0, std::move(transport), std::string(), 0));
}

void OnlineConnectState::Draw()
{
    FrontEnd& fe = *frontEnd;
    ScreenSurface* screen = ClearConnectScreen(fe);
    if (!screen)
        return;
    Font font(*fe.common);
    Bitmap& b = screen->bitmap;
    font.DrawTextCentered(b, roomLine, kCentreX, 60, 50);
    font.DrawTextCentered(b, statusLine, kCentreX, 74, 7);
    if (role == 0 && signaling.State() == SignalingState::RoomCreated && !roomCode.empty())
        font.DrawTextCentered(b, "CODE: " + roomCode, kCentreX, 90, 45);
    font.DrawTextCentered(b, "PRESS ESC TO CANCEL", kCentreX, 170, 7);
}
