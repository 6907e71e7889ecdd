/*
 * Takes one peer connection from the handshake through a series of matches to its end, as a state
 * machine driven by Poll and the transport's callbacks. Handshake messages each set a flag, and
 * TestStartCondition starts the first match once all six are set. The host (role 0) decides seed,
 * settings, TC and level, and the client (role 1) adopts them. StartGame builds a controller whose
 * callbacks send through the transport, while incoming inputs reach it through activeController.
 * FinishMatch leads to the ready exchange and a rematch; ResetConnection returns to Idle and gives
 * the client its own settings back.
 */
#include "net/NetSession.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include <enet/enet.h>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Worm.h"
#include "net/Blob.h"
#include "net/ChecksumLog.h"
#include "tc/Common.h"

#include "net/RollbackController.h"

namespace {

// The standard 32-bit FNV offset basis and prime.
constexpr uint32_t kFnvBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 16777619u;
// Frames of a batch must stay within the controller's int frame numbers.
constexpr uint32_t kMaxBatchStartFrame = uint32_t(INT32_MAX) - kMaxInputBatchCount;

// These advance only while checksum logging is on, and they run on across matches and sessions.
unsigned long long localChecksumLogCount = 0;
unsigned long long remoteChecksumLogCount = 0;

// A steady clock does not jump when the system time is set; the timeouts use only differences
// between its values.
uint64_t SteadyMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

uint32_t CalendarSeed() { return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))); }

// FNV-1a over the four bytes, lowest first, taken by shifting so that the result does not depend
// on the machine's byte order.
void HashValue(uint32_t& hash, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        hash ^= (v >> (8 * i)) & 0xFFu;
        hash *= kFnvPrime;
    }
}

}  // namespace

// The Settings object is shared and later overwritten in place by the host's values, so
// KeepOwnSettings must copy it before a connection can start.
NetSession::NetSession(std::shared_ptr<Common> common_, std::shared_ptr<Settings> settings_,
                       FsNode tcDirectory_)
    : makeController(MakeRollbackController),
      clockMs(SteadyMs),
      common(std::move(common_)),
      settings(std::move(settings_)),
      tcDirectory(std::move(tcDirectory_))
{
    settingsHash = ComputeSettingsHash(*settings);
    tcHash = HashDirectoryTree(tcDirectory);
    homeTcName = settings->tc;
    homeCommon = common;
    KeepOwnSettings();
    WireCallbacks();
}

// Resetting the token last expires the weak pointers in the callbacks of a controller that was
// handed out and lives on.
NetSession::~NetSession()
{
    ResetConnection();
    alive.reset();
}

// The order of the fields is part of the result: moving, adding or dropping one changes the hash
// for the same settings.
uint32_t NetSession::ComputeSettingsHash(const Settings& s)
{
    uint32_t hash = kFnvBasis;
    HashValue(hash, s.lives);
    HashValue(hash, s.loadChange ? 1 : 0);
    HashValue(hash, s.maxBonuses);
    HashValue(hash, s.blood);
    HashValue(hash, s.timeToLose);
    HashValue(hash, s.flagsToWin);
    HashValue(hash, s.gameMode);
    HashValue(hash, s.loadingTime);
    HashValue(hash, s.regenerateLevel ? 1 : 0);
    HashValue(hash, s.shadow ? 1 : 0);
    HashValue(hash, s.namesOnBonuses ? 1 : 0);
    HashValue(hash, s.bloodParticleMax);
    HashValue(hash, s.zoneTimeout);
    return hash;
}

// Reads slot 2, the network player's profile; without one the peer gets a default PlayerInfo.
NetTransport::PlayerInfo NetSession::MakePlayerInfo(const Settings& s)
{
    NetTransport::PlayerInfo info;
    const WormSettings* worm = s.worms[2].get();
    if (!worm)
        return info;
    for (int i = 0; i < 5; ++i)
        info.weapons[i] = static_cast<int32_t>(worm->weapons[i]);
    info.color = worm->color;
    for (int i = 0; i < 3; ++i)
        info.rgb[i] = worm->rgb[i];
    // Longer names are cut so that the last byte of the field is never written here.
    const size_t n = std::min<size_t>(worm->name.size(), sizeof info.name - 1);
    std::memcpy(info.name, worm->name.data(), n);
    info.health = worm->health;
    return info;
}

// The counterpart of ApplyMatchSettings. The pair also saves and restores the client's own
// settings, so a new field has to be added to both or it is lost on the wire and at the end of the
// session.
NetTransport::MatchSettingsData NetSession::MakeMatchSettings(const Settings& s)
{
    NetTransport::MatchSettingsData m;
    m.lives = s.lives;
    m.loadingTime = s.loadingTime;
    m.gameMode = s.gameMode;
    m.blood = s.blood;
    m.maxBonuses = s.maxBonuses;
    m.timeToLose = s.timeToLose;
    m.flagsToWin = s.flagsToWin;
    m.loadChange = s.loadChange ? 1 : 0;
    for (int i = 0; i < kWeapTableSize; ++i)
        m.weapTable[i] = s.weapTable[i];
    m.regenerateLevel = s.regenerateLevel ? 1 : 0;
    m.shadow = s.shadow ? 1 : 0;
    m.namesOnBonuses = s.namesOnBonuses ? 1 : 0;
    m.bloodParticleMax = s.bloodParticleMax;
    m.zoneTimeout = s.zoneTimeout;
    m.inputDelay = s.inputDelay;
    return m;
}

// The handlers capture this and live in the transport object, so they must be set again whenever
// that object is replaced.
void NetSession::WireCallbacks()
{
    NetTransport& t = transport;
    t.onConnected = [this] { OnConnected(); };
    t.onDisconnected = [this] {
        // Before any match a host goes on waiting for a player.
        if (role == 0 && state == NetSessionState::Handshaking) {
            std::fprintf(stderr, "[net] the peer left during the handshake: waiting for another\n");
            WaitForAnotherPeer();
            return;
        }
        // Set before EndLostMatch, which reads the state to decide whether to stop the controller.
        state = NetSessionState::PeerDisconnected;
        EndLostMatch();
    };
    t.onVersionMismatch = [this](uint8_t version) {
        char text[64];
        std::snprintf(text, sizeof text, "PROTOCOL VERSION MISMATCH: PEER %u, LOCAL %u", unsigned(version),
                      unsigned(kNetProtocolVersion));
        Fail(text);
    };
    t.onHello = [this](uint32_t s, uint32_t h) { OnHello(s, h); };
    t.onInputBatch = [this](uint8_t e, uint32_t st, uint8_t c, const uint8_t* in, uint32_t sf) {
        OnInputBatch(e, st, c, in, sf);
    };
    t.onInputAck = [this](uint8_t e, uint32_t sf, int32_t ack, int32_t heard) {
        OnInputAck(e, sf, ack, heard);
    };
    t.onPlayerInfo = [this](const NetTransport::PlayerInfo& info) { OnPlayerInfo(info); };
    t.onMatchSettings = [this](const NetTransport::MatchSettingsData& m) { OnMatchSettings(m); };
    t.onMapData = [this](const uint8_t* d, size_t n) { OnMapData(d, n); };
    // Pause, resume, end and disconnect messages have no effect while no match is active.
    t.onPause = [this] {
        if (activeController)
            activeController->pausedByPeer = true;
    };
    t.onResume = [this] {
        if (activeController)
            activeController->pausedByPeer = false;
    };
    t.onEndMatch = [this] {
        if (activeController)
            activeController->OnPeerEndMatch();
    };
    t.onDisconnect = [this] {
        if (activeController)
            activeController->Stop();
    };
    t.onChecksum = [this](uint8_t e, uint32_t f, uint32_t v) { OnRemoteChecksum(e, f, v); };
    t.onReady = [this](bool r) { OnReady(r); };
    t.onLevelChoice = [this](bool r, const std::string& name) { OnLevelChoice(r, name); };
    t.onTcInfo = [this](uint32_t h, const std::string& name) { OnTcInfo(h, name); };
    t.onTcRequest = [this](bool send) { OnTcRequest(send); };
    t.onTcData = [this](const uint8_t* d, size_t n) { OnTcData(d, n); };
}

// Starting.

bool NetSession::HostLan(uint16_t port)
{
    // A failed or disconnected session has to go through Disconnect first, which brings it back to
    // Idle.
    if (state != NetSessionState::Idle)
        return false;
    role = 0;
    seed = CalendarSeed();
    if (!transport.Listen(port)) {
        state = NetSessionState::Failed;
        return false;
    }
    state = NetSessionState::Waiting;
    return true;
}

bool NetSession::JoinLan(const std::string& address, uint16_t port)
{
    if (state != NetSessionState::Idle)
        return false;
    role = 1;
    // Stands in until OnHello stores the host's seed.
    seed = 0;
    if (!transport.Connect(address, port)) {
        state = NetSessionState::Failed;
        return false;
    }
    state = NetSessionState::Waiting;
    return true;
}

bool NetSession::HostOverTransport(NetTransport prepared)
{
    if (state != NetSessionState::Idle)
        return false;
    role = 0;
    seed = CalendarSeed();
    transport = std::move(prepared);
    // The move also replaced the callbacks wired in the constructor.
    WireCallbacks();
    state = NetSessionState::Waiting;
    return true;
}

bool NetSession::JoinOverTransport(NetTransport prepared, const std::string& address, uint16_t port)
{
    if (state != NetSessionState::Idle)
        return false;
    role = 1;
    seed = 0;
    transport = std::move(prepared);
    // Wired before connecting, so that no event of the new link is missed.
    WireCallbacks();
    if (!transport.ConnectExisting(address, port)) {
        state = NetSessionState::Failed;
        return false;
    }
    state = NetSessionState::Waiting;
    return true;
}

// Dispatches what has arrived, then settles the state from the transport, then runs the two
// watchdogs. Ended and idle sessions return at once, so their state stays until Disconnect.
void NetSession::Poll()
{
    if (state == NetSessionState::Idle || state == NetSessionState::PeerDisconnected ||
        state == NetSessionState::Failed)
        return;
    transport.Poll();
    // A handler may have failed the session already.
    if (state != NetSessionState::Failed) {
        if (transport.GetState() == NetTransportState::Failed)
            state = NetSessionState::Failed;
        else if (transport.GetState() == NetTransportState::Idle)
            state = NetSessionState::PeerDisconnected;
    }
    // After onDisconnected this ends the match a second time in the same poll, so the controller's
    // Stop must bear being repeated. A Fail raised by a handler has not stopped the match yet and
    // relies on this call.
    if (state == NetSessionState::PeerDisconnected || state == NetSessionState::Failed) {
        EndLostMatch();
        return;
    }
    // The cap is applied while the value is still unsigned, so it always fits the int.
    if (activeController && transport.GetPeer())
        activeController->roundTripMs = int(std::min<enet_uint32>(transport.GetPeer()->roundTripTime, 60000));
    WatchHandshake();
    WatchProgress();
}

uint64_t NetSession::NowMs() const { return clockMs ? clockMs() : SteadyMs(); }

// Times how long the current state has lasted, as seen from poll to poll. A change noticed at 5000
// ms sets the start to 5000, and a poll at 5250 then counts 250 ms. A host in Waiting has no
// limit; a client there, and either side without a hello, does.
void NetSession::WatchHandshake()
{
    const uint64_t now = NowMs();
    if (state != watchedState) {
        watchedState = state;
        watchedSinceMs = now;
        return;
    }
    const uint64_t in = now - watchedSinceMs;
    if (state == NetSessionState::Waiting && role == 1 && in >= kConnectTimeoutMs) {
        Fail("COULD NOT CONNECT TO THE HOST");
    } else if (state == NetSessionState::Handshaking && !helloReceived && in >= kHelloTimeoutMs) {
        // A client has just this one host to talk to, so it gives up; a host can take another
        // player.
        if (role == 1) {
            Fail("THE HOST DID NOT ANSWER");
            return;
        }
        std::fprintf(stderr, "[net] no hello from the peer in %llu ms: waiting for another\n",
                     static_cast<unsigned long long>(in));
        WaitForAnotherPeer();
    }
}

// Forgets what one peer sent and what was sent to it. tcReady is not among these, so callers that
// need it cleared do so themselves.
void NetSession::ClearHandshake()
{
    helloReceived = false;
    connected = false;
    playerInfoReceived = false;
    matchSettingsReady = false;
    mapReady = false;
    tcSent = false;
    mapData.clear();
    earlyBatches.clear();
}

// Seed and epoch are kept, since no match has started yet; OnConnected sends the whole handshake
// again to the next peer.
void NetSession::WaitForAnotherPeer()
{
    transport.DropPeer();
    ClearHandshake();
    tcReady = false;
    remotePlayerInfo = NetTransport::PlayerInfo{};
    state = NetSessionState::Waiting;
}

// activeController keeps its value, because a screen may still be showing the match.
void NetSession::EndLostMatch()
{
    NetMatchController* c = activeController;
    if (!c)
        return;
    // Nobody is waited for any more, whatever screen still shows the match.
    c->waitingForPeer = false;
    // The match ends with the link: its replay file is finished now, not when the program ends.
    if (state != NetSessionState::BetweenMatches)
        c->Stop();
}

// Ends a match whose link is up but whose peer has gone silent. Time counts only while the
// controller awaits the peer and its confirmed progress stands still; a change in progress, or a
// poll in which it is not waiting, starts the count afresh. First comes the waiting notice at
// kStallNoticeMs, then the end at kStallTimeoutMs.
void NetSession::WatchProgress()
{
    NetMatchController* c = activeController;
    if (state != NetSessionState::InGame || !c || !c->AwaitsPeer()) {
        watchingProgress = false;
        if (c)
            c->waitingForPeer = false;
        return;
    }
    const uint64_t now = NowMs();
    const uint64_t progress = c->ConfirmedProgress();
    // The first waiting poll only records a baseline, so time spent before the wait is not
    // counted.
    if (!watchingProgress || progress != lastProgress) {
        watchingProgress = true;
        lastProgress = progress;
        lastProgressMs = now;
        c->waitingForPeer = false;
        return;
    }
    const uint64_t still = now - lastProgressMs;
    c->waitingForPeer = still >= kStallNoticeMs;
    if (still < kStallTimeoutMs)
        return;
    std::fprintf(stderr, "[net] no input from the peer for %llu ms: ending the match\n",
                 static_cast<unsigned long long>(still));
    c->waitingForPeer = false;
    transport.Disconnect();
    state = NetSessionState::PeerDisconnected;
    EndLostMatch();
}

// Does not stop a running controller itself; Poll does that when it sees the Failed state.
void NetSession::Fail(const char* text)
{
    std::fprintf(stderr, "[net] %s\n", text);
    failureText = text;
    // The peer sees the link close.
    transport.Disconnect();
    // Set after the link is closed, so Failed stands whatever a handler may have set meanwhile.
    state = NetSessionState::Failed;
}

// Ownership leaves, but activeController still points at the object. The new owner must keep it
// alive until FinishMatch or ResetConnection drops that pointer.
std::unique_ptr<NetMatchController> NetSession::TakeController() { return std::move(ownedController); }

// Handshake.

void NetSession::SendPlayerInfo() { transport.SendPlayerInfo(MakePlayerInfo(*settings)); }

// The host is the source of TC, settings and level, so it marks all three ready at once and then
// waits just for the peer's hello and player info. The client has to receive each of them first.
void NetSession::OnConnected()
{
    state = NetSessionState::Handshaking;
    if (role == 0) {
        transport.SendTcInfo(tcHash, settings->tc);
        tcReady = true;
    }
    // Only the host's seed counts; a client sends 0.
    transport.SendHello(role == 0 ? seed : 0, settingsHash);
    connected = true;
    SendPlayerInfo();
    if (role == 0) {
        transport.SendMatchSettings(MakeMatchSettings(*settings));
        matchSettingsReady = true;
        mapReady = true;
    }
    TestStartCondition(false);
}

// Called after each handshake step, in whatever order the messages arrive; the step that completes
// the set starts the match.
void NetSession::TestStartCondition(bool fromHelloOrPlayerInfo)
{
    if (!connected || !helloReceived || !playerInfoReceived || !matchSettingsReady || !mapReady || !tcReady)
        return;
    if (state == NetSessionState::InGame || state == NetSessionState::Failed ||
        state == NetSessionState::PeerDisconnected)
        return;
    // After a match the host's flags are all still set, and the peer's FinishMatch sends player
    // info again. Without this test that message would start a rematch before anyone was ready.
    if (fromHelloOrPlayerInfo && state == NetSessionState::BetweenMatches)
        return;
    StartGame(role, false);
}

// Also opens a rematch: the client takes the new seed here and starts when the level follows.
void NetSession::OnHello(uint32_t helloSeed, uint32_t /*settingsHash*/)
{
    if (role == 1)
        seed = helloSeed;
    helloReceived = true;
    TestStartCondition(true);
}

void NetSession::OnPlayerInfo(const NetTransport::PlayerInfo& info)
{
    remotePlayerInfo = info;
    // The bytes come from the peer and need not end in a zero, so one is forced.
    remotePlayerInfo.name[sizeof remotePlayerInfo.name - 1] = '\0';
    playerInfoReceived = true;
    TestStartCondition(true);
}

void NetSession::OnMatchSettings(const NetTransport::MatchSettingsData& m)
{
    // The host keeps its own values and merely notes that a message came.
    if (role == 1) {
        ApplyMatchSettings(*settings, m);
        // The peer's values get the same ranges as a settings file's.
        SanitizeSettings(*settings);
    }
    matchSettingsReady = true;
    TestStartCondition(false);
}

void NetSession::ApplyMatchSettings(Settings& s, const NetTransport::MatchSettingsData& m)
{
    s.lives = m.lives;
    s.loadingTime = m.loadingTime;
    s.gameMode = m.gameMode;
    s.blood = m.blood;
    s.maxBonuses = m.maxBonuses;
    s.timeToLose = m.timeToLose;
    s.flagsToWin = m.flagsToWin;
    s.loadChange = m.loadChange != 0;
    for (int i = 0; i < kWeapTableSize; ++i)
        s.weapTable[i] = m.weapTable[i];
    s.regenerateLevel = m.regenerateLevel != 0;
    s.shadow = m.shadow != 0;
    s.namesOnBonuses = m.namesOnBonuses != 0;
    s.bloodParticleMax = m.bloodParticleMax;
    s.zoneTimeout = m.zoneTimeout;
    s.inputDelay = m.inputDelay;
}

// The client compares the host's TC with its own by name and content hash. A difference in either
// asks for the files; if both agree, the installed TC is used and nothing is transferred.
void NetSession::OnTcInfo(uint32_t hash, const std::string& name)
{
    if (role != 1)
        return;
    // The name becomes a folder name under "TC": one path component only.
    if (!IsValidPathComponent(name))
        return;
    if (name != settings->tc || hash != tcHash) {
        settings->tc = name;
        // Remembers that the name was changed before the files are here, so ResetConnection can
        // put it back if they never arrive.
        tcNameChanged = name != homeTcName;
        tcRequested = true;
        transport.SendTcRequest(true);
    } else {
        transport.SendTcRequest(false);
        tcReady = true;
        TestStartCondition(false);
    }
}

void NetSession::OnTcRequest(bool sendTc)
{
    // One TC per session, and only while the client's handshake needs it: the host itself may
    // already be in its first match by then.
    const bool firstMatch = state == NetSessionState::InGame && nextEpoch == 2;
    // StartGame gives the first match epoch 0 and moves nextEpoch to 2; in the second match it is
    // 4, and a request then is refused.
    if (role != 0 || !sendTc || tcSent || !(state == NetSessionState::Handshaking || firstMatch))
        return;
    tcSent = true;
    transport.SendTcData(PackDirectoryTree(tcDirectory));
}

// Unpacks the host's TC into memory and loads it into a fresh Common. Nothing of the session
// changes until loading has succeeded, so bad data leaves the TC in use as it was and tcReady
// false.
void NetSession::OnTcData(const uint8_t* data, size_t size)
{
    if (role != 1 || size > kMaxTcBlobSize)
        return;
    // Only the TC this side asked for, once: a TC swapped under a running match is refused.
    if (!tcRequested || tcReady)
        return;
    std::vector<TreeEntry> entries = UnpackDirectoryTree(data, size);
    if (entries.empty())
        return;
    auto fs = std::make_shared<MemoryFs>();
    for (TreeEntry& e : entries)
        fs->files[e.path] = std::move(e.contents);
    auto received = std::make_shared<Common>();
    try {
        LoadTc(*received, MakeMemoryFsRoot(*fs));
    } catch (const std::exception&) {
        // A TC that does not load is like one that unpacks to nothing.
        return;
    }
    // Holds the in-memory files for as long as the received TC is in use.
    receivedTc = std::move(fs);
    common = received;
    if (onCommonChanged)
        onCommonChanged(received);
    // Comes after common is replaced, because the start test may run StartGame, which builds the
    // match from it.
    tcReady = true;
    TestStartCondition(false);
}

// In the handshake the level is one more flag to wait for; between matches it is the host's signal
// that the rematch has begun, and the client starts at once.
void NetSession::OnMapData(const uint8_t* data, size_t size)
{
    if (role != 1)
        return;
    if (size > kMaxMapBlobSize) {
        std::fprintf(stderr, "OnMapData: rejected oversized packet (%zu bytes > %zu limit)\n", size,
                     kMaxMapBlobSize);
        return;
    }
    mapData.assign(data, data + size);
    mapReady = true;
    if (state == NetSessionState::BetweenMatches && helloReceived)
        StartGame(1, true);
    else
        TestStartCondition(false);
}

// The match.

bool NetSession::SendMapData()
{
    // StartGame calls this before activeController is set, so the game is reached through
    // ownedController.
    Game* game = ownedController ? ownedController->CurrentGame() : nullptr;
    if (!game)
        return false;
    std::string error;
    if (!game->level.LoadFromSettings(*common, *settings, game->rand, &error)) {
        // Never a match on a level the player did not choose: the link closes and the screen
        // names the file.
        ownedController.reset();
        Fail(error.c_str());
        return false;
    }
    // The random state is packed after the level was made, so the client goes on from the same
    // point in the sequence without repeating the draws.
    transport.SendMapData(PackLevelBlob(game->level, game->rand));
    return true;
}

// Builds and starts a match; the order of the steps matters. The seed comes before the level, the
// level before the epoch and callbacks, and queued batches are replayed only once the controller
// can take them. A failure on the way leaves activeController null.
void NetSession::StartGame(int localIndex, bool rematch)
{
    settings->inputDelay = std::clamp(settings->inputDelay, 0, kMaxInputDelay);
    // The limit belongs to the TC, so the final Common must be in place by now.
    ClampBlood(*settings, common->C(Constant::BloodLimit));
    std::unique_ptr<NetMatchController> created =
        makeController ? makeController(common, settings, localIndex) : nullptr;
    if (!created || !created->CurrentGame())
        return;  // no controller in this build: the match cannot start
    // It may point at the controller that the next line destroys.
    activeController = nullptr;
    ownedController = std::move(created);
    NetMatchController& controller = *ownedController;
    controller.inputDelay = settings->inputDelay;
    Game& game = *controller.CurrentGame();

    // The remote worm is what the peer sent, whatever this side's own slot for it holds.
    const size_t remote = size_t(1 - localIndex);
    // The host is worm 0 and the client worm 1, so the remote worm is 1 on the host and 0 on the
    // client.
    if (remote < game.worms.size() && game.worms[remote]) {
        Worm& worm = *game.worms[remote];
        // A new object, so the settings the worm had before, which others may share, are not
        // written to.
        auto ws = std::make_shared<WormSettings>();
        ws->controller = 0;
        ws->randomName = false;
        ws->health = remotePlayerInfo.health;
        for (int i = 0; i < 5; ++i)
            ws->weapons[i] = static_cast<uint32_t>(remotePlayerInfo.weapons[i]);
        ws->color = remotePlayerInfo.color;
        for (int i = 0; i < 3; ++i)
            ws->rgb[i] = remotePlayerInfo.rgb[i];
        ws->name.assign(remotePlayerInfo.name, strnlen(remotePlayerInfo.name, sizeof remotePlayerInfo.name));
        // The peer's values get the same ranges as a profile's.
        SanitizeWormSettings(*ws);
        worm.health = ws->health;
        worm.settings = std::move(ws);
    }

    // The host's level loading uses this generator, so it has to be seeded first.
    game.rand.Seed(seed);
    game.rand.last = 0;

    if (role == 0) {
        if (!SendMapData())
            return;
        controller.levelReady = true;
    } else {
        std::vector<uint8_t> blob = std::move(mapData);
        // A moved-from vector has no promised contents; clearing makes it empty for certain.
        mapData.clear();
        bool loaded = false;
        try {
            loaded = LoadLevelFromData(controller, blob);
        } catch (const std::exception&) {
            // An unreadable random state.
        }
        if (!loaded) {
            ownedController.reset();
            Fail("THE HOST'S LEVEL COULD NOT BE READ");
            return;
        }
    }
    controller.epoch = nextEpoch;
    // Each match takes two epoch numbers: 0 and 1, then 2 and 3, wrapping to 0 after 254. Both
    // sides step once per match, so they agree without sending the number.
    nextEpoch = uint8_t(nextEpoch + 2);

    // Every match numbers its frames from 0 in the same epochs: checksums kept from an earlier
    // match would be compared with this one's.
    std::fill(std::begin(checksumRing), std::end(checksumRing), ChecksumEntry{});
    pendingCount = 0;
    desyncDetected = 0;
    desyncFrame = 0;

    WireActiveController();
    // With an input delay of 3, the remote frames 0, 1 and 2 are filled with empty input here,
    // ahead of the peer's own batches.
    for (int f = 0; f < controller.inputDelay; ++f)
        controller.SetRemoteInput(f, 0);
    activeController = &controller;
    // A peer that started sooner has already sent inputs; they are handed over now in the order
    // they came.
    std::vector<EarlyBatch> queued = std::move(earlyBatches);
    earlyBatches.clear();
    for (const EarlyBatch& b : queued)
        controller.ReceiveInputBatch(b.epoch, int32_t(b.startFrame), b.count, b.inputs,
                                     int32_t(b.senderFrame));
    state = NetSessionState::InGame;
    if (rematch) {
        localReady = 0;
        remoteReady = 0;
        // The next rematch's level must not be accepted before the hello that carries its seed.
        if (role == 1)
            helloReceived = false;
    }
}

void NetSession::WireActiveController()
{
    // The controller may outlive the session (its owner is the front end): once the session is
    // gone its callbacks do nothing.
    NetMatchController& c = *ownedController;
    // The callbacks hold a weak token beside the raw this and test it before touching the session.
    std::weak_ptr<int> live = alive;
    c.sendInputs = [this, live](uint8_t epoch, int32_t start, int count, const uint8_t* inputs,
                                int32_t current, int32_t ack, int32_t heard) {
        if (!live.expired())
            transport.SendInputBatch(epoch, uint32_t(start), count, current - start, inputs, ack, heard);
    };
    c.onChecksum = [this, live](uint8_t epoch, int32_t frame, uint32_t checksum) {
        if (live.expired())
            return;
        transport.SendChecksum(epoch, uint32_t(frame), checksum);
        OnLocalChecksum(epoch, uint32_t(frame), checksum);
    };
    c.onPause = [this, live] {
        if (!live.expired())
            transport.SendPause();
    };
    c.onResume = [this, live] {
        if (!live.expired())
            transport.SendResume();
    };
    c.onEndMatch = [this, live] {
        if (!live.expired())
            transport.SendEndMatch();
    };
    c.onDisconnect = [this, live] {
        if (!live.expired())
            transport.SendDisconnect();
    };
}

// Checks a batch before its numbers become signed frames. The sender's frame must lie inside the
// batch: with start 100 and count 8, frames 100 to 107 pass and 108 is dropped. With no match
// active, a batch is queued for StartGame.
void NetSession::OnInputBatch(uint8_t epoch, uint32_t startFrame, uint8_t count, const uint8_t* inputs,
                              uint32_t senderFrame)
{
    if (count == 0 || count > kMaxInputBatchCount || startFrame > kMaxBatchStartFrame ||
        senderFrame < startFrame || senderFrame - startFrame >= count)
        return;
    if (activeController) {
        activeController->ReceiveInputBatch(epoch, int32_t(startFrame), count, inputs, int32_t(senderFrame));
        return;
    }
    // Bounds both the queue and the copy below, which writes into an array inside EarlyBatch.
    if (earlyBatches.size() >= kMaxEarlyBatches || count > kMaxEarlyBatchInputs)
        return;
    // Only the next match's: a batch of an ended match still on its way is dropped.
    if (epoch != nextEpoch && epoch != uint8_t(nextEpoch + 1))
        return;
    EarlyBatch b;
    b.epoch = epoch;
    b.startFrame = startFrame;
    b.count = count;
    std::memcpy(b.inputs, inputs, count);
    b.senderFrame = senderFrame;
    earlyBatches.push_back(b);
}

void NetSession::OnInputAck(uint8_t epoch, uint32_t senderFrame, int32_t ackFrame, int32_t heardFrame)
{
    // Larger values would not fit the controller's signed frame numbers. Acknowledgements that
    // come before a match are dropped, not queued.
    if (activeController && senderFrame <= uint32_t(INT32_MAX))
        activeController->ReceiveInputAck(epoch, int32_t(senderFrame), ackFrame, heardFrame);
}

// Checksums.

void NetSession::ReportDesync(uint32_t frame, uint32_t local, uint32_t remote)
{
    // Makes OnRemoteChecksum ignore further values until StartGame clears it.
    desyncDetected = 1;
    desyncFrame = frame;
    std::fprintf(stderr, "DESYNC DETECTED at frame %u! local=%08x remote=%08x\n", frame, local, remote);
}

// Stores this side's checksum for later remote ones, then settles those that arrived first and
// were waiting for this frame.
void NetSession::OnLocalChecksum(uint8_t /*epoch*/, uint32_t frame, uint32_t checksum)
{
    if (ChecksumLogEnabled() && ++localChecksumLogCount % 70 == 0)
        std::fprintf(stderr, "[checksum %s] count=%llu frame=%u value=%08x\n", "local", localChecksumLogCount,
                     frame, checksum);
    // The ring has a slot for each of 128 frames: frame 130 goes to slot 2 and replaces frame 2.
    checksumRing[frame & 0x7F] = {frame, checksum, 1};
    size_t i = 0;
    while (i < pendingCount) {
        if (pending[i].frame != frame) {
            ++i;
            continue;
        }
        if (pending[i].checksum != checksum)
            ReportDesync(frame, checksum, pending[i].checksum);
        // The last entry fills the gap and i stays put, so the moved entry is examined too.
        pending[i] = pending[pendingCount - 1];
        --pendingCount;
    }
}

void NetSession::OnRemoteChecksum(uint8_t epoch, uint32_t frame, uint32_t checksum)
{
    // Frames start from 0 in every match, so a checksum with another epoch would be compared with
    // the wrong one.
    if (desyncDetected || state != NetSessionState::InGame || !activeController ||
        epoch != activeController->epoch)
        return;
    if (ChecksumLogEnabled() && ++remoteChecksumLogCount % 70 == 0)
        std::fprintf(stderr, "[checksum %s] count=%llu frame=%u value=%08x\n", "remote",
                     remoteChecksumLogCount, frame, checksum);
    const ChecksumEntry& entry = checksumRing[frame & 0x7F];
    // The slot may hold another frame with the same low seven bits, so the frame number is
    // compared as well.
    if (entry.valid && entry.frame == frame) {
        if (entry.checksum != checksum)
            ReportDesync(frame, entry.checksum, checksum);
        return;
    }
    // This side has not stored that frame, so the value waits for OnLocalChecksum; when the list
    // is full it is dropped and simply not compared.
    if (pendingCount < size_t(kMaxPendingChecksums))
        pending[pendingCount++] = {frame, checksum};
}

// Between matches.

void NetSession::FinishMatch()
{
    if (state != NetSessionState::InGame)
        return;
    // A peer still in the match ends it too instead of waiting for inputs that no longer come
    // (one already at its end ignores this).
    transport.SendEndMatch();
    state = NetSessionState::BetweenMatches;
    localReady = 0;
    remoteReady = 0;
    // The host makes the next level itself, while the client has to receive a new one.
    mapReady = role == 0;
    // From here on the controller's owner may destroy it, and arriving batches are queued for the
    // next match.
    activeController = nullptr;
    mapData.clear();
    // Sent again so the peer builds the next match from this player's current profile.
    SendPlayerInfo();
}

// Both sides drop their ready flags, here and in OnLevelChoice, since they were given for the
// former level.
void NetSession::SetNextLevel(bool random, const std::string& levelName)
{
    if (role != 0 || state != NetSessionState::BetweenMatches)
        return;
    settings->randomLevel = random;
    settings->levelFile = levelName;
    transport.SendLevelChoice(random, levelName);
    if (localReady) {
        localReady = 0;
        transport.SendReady(false);
    }
    remoteReady = 0;
}

// Either player may be the last to get ready, so this and OnReady both test for a start. Only the
// host starts; the client follows when the level arrives.
void NetSession::ToggleReady()
{
    if (state != NetSessionState::BetweenMatches)
        return;
    localReady = localReady ? 0 : 1;
    transport.SendReady(localReady != 0);
    if (role == 0 && localReady && remoteReady)
        StartRematch();
}

void NetSession::StartRematch()
{
    if (role != 0 || state != NetSessionState::BetweenMatches)
        return;
    seed = CalendarSeed();
    // Must go out before StartGame sends the level, because the client starts on receiving that
    // and needs the new seed by then. The hash can be 0, as OnHello does not read it.
    transport.SendHello(seed, 0);
    StartGame(0, true);
}

void NetSession::OnReady(bool ready)
{
    if (state != NetSessionState::BetweenMatches)
        return;
    remoteReady = ready ? 1 : 0;
    if (role == 0 && localReady && ready)
        StartRematch();
}

// The client does not load this file for the match; its level comes as map data.
void NetSession::OnLevelChoice(bool random, const std::string& name)
{
    if (state != NetSessionState::BetweenMatches || role != 1)
        return;
    settings->randomLevel = random;
    // Only the file's own name is kept: a peer's text never names a folder here.
    const std::string leaf = GetLeafName(name);
    settings->levelFile = IsValidPathComponent(leaf) ? leaf : std::string();
    localReady = 0;
    remoteReady = 0;
}

// Ending.

void NetSession::ResetConnection()
{
    transport.Disconnect();
    state = NetSessionState::Idle;
    // Just the pointer is dropped; a controller already taken by its new owner lives on.
    activeController = nullptr;
    ownedController.reset();
    ClearHandshake();
    localReady = 0;
    remoteReady = 0;
    tcRequested = false;
    // Both sides must count epochs from the same number on a new connection.
    nextEpoch = 0;
    watchingProgress = false;
    if (role == 1 && receivedTc) {
        settings->tc = homeTcName;
        if (onCommonChanged)
            onCommonChanged(homeCommon);
        common = homeCommon;
        // Released after common has gone back to the client's own TC, so the session no longer
        // uses one loaded from these files.
        receivedTc.reset();
    } else if (role == 1 && tcNameChanged) {
        // The host's TC was asked for but never installed: keep the name of the one in use.
        settings->tc = homeTcName;
    }
    tcNameChanged = false;
    // Runs while role still tells which side this was, as a client has more to restore.
    RestoreOwnSettings();
}

// A client plays with the host's match settings and both sides' network player with no AI:
// the program's own come back when the session ends, so they are what it saves at exit.
void NetSession::KeepOwnSettings()
{
    ownMatchSettings = MakeMatchSettings(*settings);
    ownRandomLevel = settings->randomLevel;
    ownLevelFile = settings->levelFile;
    ownNetworkController = settings->worms[2] ? settings->worms[2]->controller : 0;
}

void NetSession::RestoreOwnSettings()
{
    // A host played with its own settings, so changes made to them during the session stay.
    if (role == 1) {
        ApplyMatchSettings(*settings, ownMatchSettings);
        settings->randomLevel = ownRandomLevel;
        settings->levelFile = ownLevelFile;
    }
    if (settings->worms[2])
        settings->worms[2]->controller = ownNetworkController;
}

void NetSession::Disconnect() { ResetConnection(); }
