#pragma once
// The match-level side of network play: brings two programs to the same settings, TC, level and
// seed over a NetTransport, creates the controller of each match, compares the peers'
// checksums and keeps the connection between matches for rematches. The host (role 0) listens
// and its settings, level, seed and TC win; the client (role 1) connects and adopts them.
// Main thread only; every handler runs inside Poll. Failures show as states and flags.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/FileSystem.h"
#include "net/NetSessionController.h"
#include "net/Transport.h"

struct Common;
struct Settings;

enum class NetSessionState : int32_t {
    Idle = 0,
    Waiting = 1,
    Handshaking = 2,
    InGame = 3,
    BetweenMatches = 4,
    PeerDisconnected = 5,
    Failed = 6,
};

class NetSession {
public:
    struct ChecksumEntry {
        uint32_t frame = 0;
        uint32_t checksum = 0;
        uint8_t valid = 0;
    };
    struct PendingChecksum {
        uint32_t frame = 0;
        uint32_t checksum = 0;
    };
    // An input batch that arrived while no controller was active.
    struct EarlyBatch {
        uint8_t epoch = 0;
        uint32_t startFrame = 0;
        uint8_t count = 0;  // at most 8
        uint8_t inputs[8] = {};
        uint32_t senderFrame = 0;
    };

    static constexpr int kChecksumRingSize = 128;
    static constexpr int kMaxPendingChecksums = 128;
    static constexpr size_t kMaxEarlyBatches = 256;
    static constexpr int kMaxEarlyBatchInputs = 8;
    static constexpr size_t kMaxTcBlobSize = 0x3200000;
    static constexpr size_t kMaxMapBlobSize = 0x10000000;
    static constexpr int kMaxInputDelay = 7;
    // A running match whose confirmed frame stands still this long shows that it waits for the
    // other player, and ends as if the peer had left after the second time (milliseconds).
    static constexpr uint64_t kStallNoticeMs = 1000;
    static constexpr uint64_t kStallTimeoutMs = 15000;
    // A client that has not reached a host this long gives up; a peer that connected but has not
    // said Hello this long is dropped (the host waits for another player, a client gives up).
    static constexpr uint64_t kConnectTimeoutMs = 10000;
    static constexpr uint64_t kHelloTimeoutMs = 6000;

    // Raised with the received TC's Common when it is installed, and with the home Common when
    // the session gives the local TC back.
    std::function<void(std::shared_ptr<Common>)> onCommonChanged;
    int32_t role = 0;  // 0 host, 1 client
    NetSessionState state = NetSessionState::Idle;
    NetTransport transport;
    // Makes the controller of each match: the rollback controller unless replaced (tests do).
    NetMatchControllerFactory makeController;
    // Milliseconds of a steady clock; tests put their own in.
    std::function<uint64_t()> clockMs;
    // Why the session failed, for the screen (empty when it did not, or for a transport failure).
    std::string failureText;

    // The settings are the program's own and are changed in place during the session; when it
    // ends, a client gets back the match settings it had when the session was made. tcDirectory
    // is the local TC's folder (its tree is hashed here and sent to a client that lacks it).
    NetSession(std::shared_ptr<Common> common, std::shared_ptr<Settings> settings, FsNode tcDirectory);
    ~NetSession();
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    // Start hosting or joining; only from Idle. False (and state Failed when the transport
    // could not be set up) on failure.
    bool HostLan(uint16_t port);
    bool JoinLan(const std::string& address, uint16_t port);
    bool HostOverTransport(NetTransport prepared);
    bool JoinOverTransport(NetTransport prepared, const std::string& address, uint16_t port);

    // Once per frame from the screen on top.
    void Poll();
    // Hands the match's controller over (null when there is none); it stays the active one.
    std::unique_ptr<NetMatchController> TakeController();
    // Ends the connection and the match; the local TC comes back. State Idle.
    void Disconnect();

    // Between matches (rematch lobby).
    void FinishMatch();
    void SetNextLevel(bool random, const std::string& levelName);
    void ToggleReady();
    void StartRematch();

    // FNV-1a 32 over the game-shaping settings.
    static uint32_t ComputeSettingsHash(const Settings& settings);
    // The network-player worm settings as sent to the peer.
    static NetTransport::PlayerInfo MakePlayerInfo(const Settings& settings);
    static NetTransport::MatchSettingsData MakeMatchSettings(const Settings& settings);

    // Readable by screens and tests.
    uint8_t localReady = 0;
    uint8_t remoteReady = 0;
    uint8_t desyncDetected = 0;
    uint32_t desyncFrame = 0;
    uint32_t seed = 0;

    const std::shared_ptr<Common>& GetCommon() const { return common; }
    const std::shared_ptr<Settings>& GetSettings() const { return settings; }
    NetMatchController* ActiveController() const { return activeController; }
    uint32_t GetTcHash() const { return tcHash; }
    uint32_t GetSettingsHash() const { return settingsHash; }
    bool HelloReceived() const { return helloReceived; }
    bool Connected() const { return connected; }
    bool PlayerInfoReceived() const { return playerInfoReceived; }
    bool MatchSettingsReady() const { return matchSettingsReady; }
    bool MapReady() const { return mapReady; }
    bool TcReady() const { return tcReady; }
    bool HasReceivedTc() const { return receivedTc != nullptr; }
    const NetTransport::PlayerInfo& RemotePlayerInfo() const { return remotePlayerInfo; }
    const std::vector<uint8_t>& MapData() const { return mapData; }
    size_t PendingChecksumCount() const { return pendingCount; }
    size_t EarlyBatchCount() const { return earlyBatches.size(); }

    // Message handlers (installed on the transport by WireCallbacks; public for the tests that
    // feed them directly).
    void OnConnected();
    void OnHello(uint32_t seed, uint32_t settingsHash);
    void OnPlayerInfo(const NetTransport::PlayerInfo& info);
    void OnMatchSettings(const NetTransport::MatchSettingsData& data);
    void OnTcInfo(uint32_t hash, const std::string& name);
    void OnTcRequest(bool sendTc);
    void OnTcData(const uint8_t* data, size_t size);
    void OnMapData(const uint8_t* data, size_t size);
    void OnInputBatch(uint8_t epoch, uint32_t startFrame, uint8_t count, const uint8_t* inputs,
                      uint32_t senderFrame);
    void OnInputAck(uint8_t epoch, uint32_t senderFrame, int32_t ackFrame, int32_t heardFrame);
    void OnRemoteChecksum(uint8_t epoch, uint32_t frame, uint32_t checksum);
    void OnLocalChecksum(uint8_t epoch, uint32_t frame, uint32_t checksum);
    void OnReady(bool ready);
    void OnLevelChoice(bool random, const std::string& name);

private:
    void WireCallbacks();
    void WireActiveController();
    void TestStartCondition(bool fromHelloOrPlayerInfo);
    void StartGame(int localIndex, bool rematch);
    void SendPlayerInfo();
    // False (and the session failed) when the chosen level does not load.
    bool SendMapData();
    void ReportDesync(uint32_t frame, uint32_t local, uint32_t remote);
    void ResetConnection();
    void Fail(const char* text);
    void WatchProgress();
    void WatchHandshake();
    void WaitForAnotherPeer();
    // The handshake's flags and what it received, cleared for another connection.
    void ClearHandshake();
    void EndLostMatch();
    static void ApplyMatchSettings(Settings& settings, const NetTransport::MatchSettingsData& data);
    void KeepOwnSettings();
    void RestoreOwnSettings();
    uint64_t NowMs() const;

    std::unique_ptr<NetMatchController> ownedController;
    std::shared_ptr<Common> common;
    std::shared_ptr<Settings> settings;
    NetMatchController* activeController = nullptr;
    uint32_t settingsHash = 0;
    bool helloReceived = false;
    bool connected = false;
    bool playerInfoReceived = false;
    bool matchSettingsReady = false;
    bool mapReady = false;
    NetTransport::PlayerInfo remotePlayerInfo;
    std::vector<uint8_t> mapData;
    FsNode tcDirectory;
    uint32_t tcHash = 0;
    bool tcReady = false;
    bool tcNameChanged = false;  // the client set the tc setting to the host's name
    bool tcRequested = false;
    std::shared_ptr<MemoryFs> receivedTc;
    std::string homeTcName;
    std::shared_ptr<Common> homeCommon;
    // The program's own settings that a session changes, as they were before it.
    NetTransport::MatchSettingsData ownMatchSettings;
    bool ownRandomLevel = true;
    std::string ownLevelFile;
    int ownNetworkController = 0;
    ChecksumEntry checksumRing[kChecksumRingSize] = {};
    PendingChecksum pending[kMaxPendingChecksums] = {};
    size_t pendingCount = 0;
    std::vector<EarlyBatch> earlyBatches;
    // The selection epoch of the next match; each match takes two.
    uint8_t nextEpoch = 0;
    bool tcSent = false;
    bool watchingProgress = false;
    // The state as the handshake watch last saw it, and since when.
    NetSessionState watchedState = NetSessionState::Idle;
    uint64_t watchedSinceMs = 0;
    uint64_t lastProgress = 0;
    uint64_t lastProgressMs = 0;
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // expires with the session
};
