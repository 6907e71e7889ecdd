// Network sessions: the handshake and the match link, driven through the handlers directly and
// between two sessions over loopback in one process.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "net/Blob.h"
#include "net/NetSession.h"
#include "tc/Common.h"
#include "tests/net/NetTestSupport.h"

namespace {

using nettest::BundledCommon;
using nettest::kTcDir;

// Stands in for the rollback controller: a real Game with two worms, and a record of what the
// session told it.
class FakeController : public nettest::StubNetController {
public:
    // One call of ReceiveInputBatch, kept whole so that a test can check which epoch, start frame
    // and sender frame arrived with the inputs. The inputs are a copy, because the callback gets
    // only a bare pointer and a count.
    struct Batch {
        uint8_t epoch;
        int32_t start;
        std::vector<uint8_t> inputs;
        int32_t senderFrame;
    };

    // Built from the session's own Common and settings, so level, random state and worm settings
    // can be compared between two sides as with the real controller.
    Game game;
    int localIndex;
    std::vector<Batch> batches;
    std::vector<int32_t> remoteFrames;
    int peerEndMatches = 0;
    int stops = 0;

    // Slot 2 of the settings holds the side's own network player, slots 0 and 1 stand for the
    // peer. With index 0 (host) worm 0 comes from slot 2 and worm 1 from slot 1; with index 1
    // (client) worm 0 comes from slot 0 and worm 1 from slot 2. The host is therefore worm 0 on
    // both sides, which the name checks in the tests depend on.
    FakeController(std::shared_ptr<Common> common, std::shared_ptr<Settings> settings, int index)
        : game(common, settings, std::make_shared<NullSoundPlayer>(), false, 1u),
          localIndex(index)
    {
        game.AddWorm(std::make_shared<Worm>(settings->worms[index == 0 ? 2 : 0], 0));
        game.AddWorm(std::make_shared<Worm>(settings->worms[index == 0 ? 1 : 2], 1));
    }

    Game& MatchGame() override { return game; }
    void ReceiveInputBatch(uint8_t e, int32_t start, int count, const uint8_t* inputs,
                           int32_t senderFrame) override
    {
        batches.push_back({e, start, std::vector<uint8_t>(inputs, inputs + count), senderFrame});
    }
    // Keeps the frame and drops the input value: the tests only count how many frames the session
    // fills in ahead of the first real input.
    void SetRemoteInput(int32_t frame, uint8_t) override { remoteFrames.push_back(frame); }
    void OnPeerEndMatch() override { ++peerEndMatches; }
    void Stop() override { ++stops; }
};

// One side of a match: its settings, its session and the controllers the session made.
struct Side {
    // Shared with the session, which writes the host's values and the received names into it. A
    // test can thus set values here before connecting and read the outcome here afterwards.
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<NetSession> session;
    // Non-owning pointers in the order of creation, one for each match started. Ownership goes to
    // the session, and nothing removes an entry when its controller is destroyed, so the size is a
    // count of matches while an older entry may no longer point to a live object.
    std::vector<FakeController*> made;

    // The TC name is set before Make so that the session already finds it when it is built. The
    // session gets the bundled Common whatever folder and name are passed in, which lets a test
    // give a client a TC of a different name and folder without loading one.
    explicit Side(FsNode tcDir = NodeFromNativePath(kTcDir), const std::string& tcName = "quarndell")
    {
        settings->tc = tcName;
        Make(std::move(tcDir), BundledCommon());
    }
    void Make(FsNode tcDir, std::shared_ptr<Common> common)
    {
        session = std::make_unique<NetSession>(std::move(common), settings, std::move(tcDir));
        // The pointer is noted before the return hands ownership on. The lambda holds `this`, so a
        // Side has to stay where it was built: after a move the factory would still write into the
        // old object's list.
        session->makeController = [this](std::shared_ptr<Common> c, std::shared_ptr<Settings> s, int index) {
            auto ctrl = std::make_unique<FakeController>(std::move(c), std::move(s), index);
            made.push_back(ctrl.get());
            return ctrl;
        };
    }
    NetSession& S() { return *session; }
    // The controller of the latest match. The list must not be empty, so tests first assert that
    // the session is InGame or that the expected number of controllers was made.
    FakeController& Ctrl() { return *made.back(); }
    NetSessionState State() const { return session->state; }
};

// Tests host on port 0, which lets the system pick a free one, and ENet stores the port it really
// got in the host's address. The answer is 0 as long as the transport has no host, so call this
// after HostLan or Listen has succeeded.
uint16_t PortOf(const NetTransport& t) { return t.GetHost() ? t.GetHost()->address.port : 0; }

// Polls first and asks `done` afterwards, so a condition met by the last poll is seen at once. The
// real steady clock bounds the wait, independent of any clock a test gives a session. With a
// `done` that stays false it simply pumps for `ms` milliseconds, which is how tests show that
// something does not happen; the false result is then ignored.
bool PumpUntil(const std::function<void()>& poll, const std::function<bool()>& done, int ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        poll();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Both sessions live in one thread, so both must be polled in every round: a side that is not
// polled neither receives nor answers.
bool PumpBoth(Side& a, Side& b, const std::function<bool()>& done, int ms = 5000)
{
    return PumpUntil([&] { a.S().Poll(), b.S().Poll(); }, done, ms);
}

// Host and client connected over loopback, both in game.
struct LoopbackMatch {
    Side host, client;

    LoopbackMatch() = default;
    LoopbackMatch(FsNode clientTc, const std::string& clientTcName)
        : client(std::move(clientTc), clientTcName)
    {}
    // The host must be listening before its port can be read, and the short circuit of || keeps
    // that order. Both states are awaited because the two sides reach InGame in different rounds.
    bool Connect()
    {
        if (!host.S().HostLan(0) || !client.S().JoinLan("127.0.0.1", PortOf(host.S().transport)))
            return false;
        return PumpBoth(host, client, [&] {
            return host.State() == NetSessionState::InGame && client.State() == NetSessionState::InGame;
        });
    }
};

// The random state is packed after generating, so it is the state a host has once its level is
// made. A client that loads the blob continues from there and not from the bare seed.
std::vector<uint8_t> LevelBlob(uint32_t seed)
{
    auto settings = std::make_shared<Settings>();
    Game g(BundledCommon(), settings, std::make_shared<NullSoundPlayer>(), false, seed);
    g.level.GenerateRandom(*BundledCommon(), *settings, g.rand);
    return PackLevelBlob(g.level, g.rand);
}

// A peer's player with values inside the ranges the session accepts: weapons 2 to 6, a small
// colour index and rgb parts below 256. Tests that want bad values overwrite single fields.
NetTransport::PlayerInfo Info(const char* name)
{
    NetTransport::PlayerInfo p;
    for (int i = 0; i < 5; ++i)
        p.weapons[i] = i + 2;
    p.color = 5;
    p.rgb[0] = 10, p.rgb[1] = 20, p.rgb[2] = 30;
    std::strncpy(p.name, name, sizeof p.name - 1);
    return p;
}

// A client that has seen everything but Hello.
void FeedClientHandshake(NetSession& s, const std::vector<uint8_t>& blob)
{
    s.OnConnected();
    s.OnPlayerInfo(Info("host"));
    // An info and settings pair as the host would send it, made from the client's own settings, so
    // nothing changes in value here.
    s.OnMatchSettings(NetSession::MakeMatchSettings(*s.GetSettings()));
    s.OnTcInfo(s.GetTcHash(), s.GetSettings()->tc);
    s.OnMapData(blob.data(), blob.size());
}

// A host session in game without any network.
void StartHostOffline(Side& host)
{
    host.S().OnConnected();
    host.S().OnHello(0, 0);
    host.S().OnPlayerInfo(Info("client"));
}

// A level file under the test's temporary folder; its path.
std::string WriteLevelFile(const std::string& name, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is returned. An older file of that name is overwritten, and binary mode
    // keeps the bytes as given.
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// A 16 by 16 level of background.
std::string SmallLevel() { return std::string("QDLEVEL2\0\x10\0\x10\0", 13) + std::string(256, '\0'); }

}  // namespace

// Handshake logic, fed directly.

TEST(SessionTest, ClientStartsOnlyWhenEveryPieceArrivedInAnyOrder)
{
    // Hello comes last here, while the other tests and the real link may deliver it earlier. Up to
    // then the session must stay in Handshaking without making a controller. Afterwards the seed
    // is the host's, the level is ready, the stored map bytes are released, and the host's name
    // sits on worm 0, the peer's place on a client.
    const std::vector<uint8_t> blob = LevelBlob(77);
    Side client;
    client.S().role = 1;  // as JoinLan sets it
    FeedClientHandshake(client.S(), blob);
    EXPECT_EQ(client.State(), NetSessionState::Handshaking);
    EXPECT_TRUE(client.made.empty());
    client.S().OnHello(1234, 0);
    ASSERT_EQ(client.State(), NetSessionState::InGame);
    ASSERT_EQ(client.made.size(), 1u);
    EXPECT_EQ(client.S().seed, 1234u);
    EXPECT_TRUE(client.Ctrl().levelReady);
    EXPECT_TRUE(client.S().MapData().empty());
    EXPECT_EQ(client.Ctrl().game.worms[0]->settings->name, "host");
    EXPECT_EQ(client.S().ActiveController(), &client.Ctrl());
}

TEST(SessionTest, HostStartsOnHelloAndPlayerInfo)
{
    // The player info comes before the Hello, the reverse of StartHostOffline, so between them the
    // tests cover both orders.
    Side host;
    host.S().OnConnected();
    host.S().OnPlayerInfo(Info("client"));
    EXPECT_EQ(host.State(), NetSessionState::Handshaking);
    host.S().OnHello(999, 0);  // a host keeps its own seed
    ASSERT_EQ(host.State(), NetSessionState::InGame);
    EXPECT_NE(host.S().seed, 999u);
    EXPECT_TRUE(host.Ctrl().levelReady);
    EXPECT_GT(host.Ctrl().game.level.width, 0);
    EXPECT_EQ(host.Ctrl().game.worms[1]->settings->name, "client");
}

TEST(SessionTest, InputDelayIsClampedIntoTheSettings)
{
    // The accepted range is 0 to 7: 12 becomes 7 and -4 becomes 0, while the limits and 3 pass
    // unchanged. The clamped value must reach both the settings and the controller, or the two
    // sides would queue inputs for different frames.
    struct Case {
        int sent, expected;
    } cases[] = {{12, 7}, {-4, 0}, {3, 3}, {7, 7}, {0, 0}};
    for (const Case& c : cases) {
        Side client;
        client.S().role = 1;
        NetTransport::MatchSettingsData m = NetSession::MakeMatchSettings(*client.settings);
        m.inputDelay = c.sent;
        client.S().OnConnected();
        client.S().OnPlayerInfo(Info("host"));
        client.S().OnMatchSettings(m);
        client.S().OnTcInfo(client.S().GetTcHash(), client.settings->tc);
        const std::vector<uint8_t> blob = LevelBlob(5);
        client.S().OnMapData(blob.data(), blob.size());
        client.S().OnHello(1, 0);
        ASSERT_EQ(client.State(), NetSessionState::InGame) << c.sent;
        EXPECT_EQ(client.settings->inputDelay, c.expected);
        EXPECT_EQ(client.Ctrl().inputDelay, c.expected);
        // Inputs are queued `inputDelay` frames ahead, so the peer's frames before the delay have
        // no input of their own and the session supplies them. A delay of 3 gives three
        // SetRemoteInput calls, a delay of 0 none.
        EXPECT_EQ(client.Ctrl().remoteFrames.size(), size_t(c.expected));  // frames before the delay
    }
}

TEST(SessionTest, PeerValuesAreBroughtIntoRange)
{
    Side client;
    client.S().role = 1;
    // Starts from valid settings and spoils three fields, so each check below concerns one of
    // them. The treatment differs: the particle limit and the game mode go back to their defaults,
    // while the negative weapon table entry is raised to 0.
    NetTransport::MatchSettingsData m = NetSession::MakeMatchSettings(*client.settings);
    m.bloodParticleMax = 0x7FFFFFFF;
    m.gameMode = 40;
    m.weapTable[3] = -9;
    client.S().OnMatchSettings(m);
    const Settings defaults;
    EXPECT_EQ(client.settings->bloodParticleMax, defaults.bloodParticleMax);
    EXPECT_EQ(client.settings->gameMode, defaults.gameMode);
    EXPECT_EQ(client.settings->weapTable[3], 0);

    Side host;
    // The same for a player's info on the host: one weapon, the colour and one rgb part are out of
    // range. The match must still start, with the values pulled in. Weapon numbers count from 1,
    // so 0 would be as wrong as 999, and 40 is the highest allowed.
    NetTransport::PlayerInfo bad = Info("x");
    bad.weapons[0] = 999;
    bad.color = -5;
    bad.rgb[1] = 4000;
    host.S().OnConnected();
    host.S().OnHello(0, 0);
    host.S().OnPlayerInfo(bad);
    ASSERT_EQ(host.State(), NetSessionState::InGame);
    const WormSettings& remote = *host.Ctrl().game.worms[1]->settings;
    EXPECT_GE(remote.weapons[0], 1u);
    EXPECT_LE(remote.weapons[0], 40u);
    EXPECT_GE(remote.color, 0);
    EXPECT_LE(remote.rgb[1], 255);
}

TEST(SessionTest, TcInfoDecidesTheRequest)
{
    // The TC is ready only if name and hash both agree. A plain name that differs is adopted into
    // the settings even though the transfer is still due, whereas a name that is not a single path
    // component leaves the settings as they were. The \"..\" row has the right hash to show that
    // the hash does not rescue a bad name.
    struct Case {
        const char* name;
        bool sameHash;
        bool ready;  // no transfer needed
        const char* tcAfter;
    } cases[] = {
        {"quarndell", true, true, "quarndell"},
        {"quarndell", false, false, "quarndell"},
        {"Quarndell", true, false, "Quarndell"},  // names compare exactly
        {"other", true, false, "other"},
        {"../evil", false, false, "quarndell"},  // not one path component: ignored
        {"a/b", false, false, "quarndell"},
        {"", false, false, "quarndell"},
        {"..", true, false, "quarndell"},
    };
    for (const Case& c : cases) {
        Side client;
        client.S().role = 1;
        // Adding 1 gives a hash that is sure to differ from the session's own, whatever the
        // bundled TC hashes to.
        const uint32_t hash = client.S().GetTcHash() + (c.sameHash ? 0 : 1);
        client.S().OnTcInfo(hash, c.name);
        EXPECT_EQ(client.S().TcReady(), c.ready) << c.name;
        EXPECT_EQ(client.settings->tc, c.tcAfter) << c.name;
    }
}

TEST(SessionTest, MessagesOutsideTheRoleAreIgnored)
{
    const std::vector<uint8_t> blob = LevelBlob(3);
    // The role is left at its initial value, so this side is a host: map, TC info and TC data flow
    // from host to client and must change nothing here.
    Side host;
    host.S().OnMapData(blob.data(), blob.size());
    EXPECT_FALSE(host.S().MapReady());
    host.S().OnTcInfo(1, "other");
    EXPECT_EQ(host.settings->tc, "quarndell");
    const std::vector<uint8_t> tc = PackTreeEntries({{"tc.cfg", {1}}});
    host.S().OnTcData(tc.data(), tc.size());
    EXPECT_FALSE(host.S().HasReceivedTc());

    // A client that got no TC info has asked for nothing. The data must be dropped for that reason
    // alone, without becoming the received TC.
    Side client;
    client.S().role = 1;
    client.S().OnTcRequest(true);               // nothing to send, nothing happens
    client.S().OnTcData(tc.data(), tc.size());  // not asked for
    EXPECT_FALSE(client.S().HasReceivedTc());
    EXPECT_FALSE(client.S().TcReady());
}

TEST(SessionTest, BadTcBlobsLeaveTheHandshakeWaiting)
{
    // The four blobs fail at different depths: half of a real TC, bytes that claim compression but
    // do not decompress, a well-formed tree that holds no TC, and a blob of three bytes.
    const std::vector<uint8_t> full = PackDirectoryTree(NodeFromNativePath(kTcDir));
    const std::vector<uint8_t> cut(full.begin(), full.begin() + full.size() / 2);
    std::vector<uint8_t> garbageBytes(100, 0xAB);
    garbageBytes[0] = 1;  // claims compressed
    const std::vector<uint8_t> garbage = garbageBytes;
    const std::vector<uint8_t> notATc = PackTreeEntries({{"readme.txt", {'h', 'i'}}});
    const std::vector<uint8_t> tiny = {1, 0, 0};
    for (const std::vector<uint8_t>* blob : {&cut, &garbage, &notATc, &tiny}) {
        Side client;
        client.S().role = 1;
        int changes = 0;
        client.S().onCommonChanged = [&](std::shared_ptr<Common>) { ++changes; };
        // The mismatching hash is what makes the client ask for a TC. Without this call the data
        // would be ignored as unasked for, and the blob's contents would not be tested at all.
        client.S().OnTcInfo(1, "quarndell");  // another hash: asks for the TC
        client.S().OnTcData(blob->data(), blob->size());
        EXPECT_FALSE(client.S().TcReady());
        EXPECT_FALSE(client.S().HasReceivedTc());
        // The callback hands a new Common to the rest of the program, so it must stay silent until
        // a TC has really been loaded.
        EXPECT_EQ(changes, 0);
    }
    // An oversized blob is refused before it is read.
    Side client;
    client.S().role = 1;
    client.S().OnTcInfo(1, "quarndell");
    // Only the claimed size counts here: it is one byte over the limit, and the check has to come
    // before the pointer is used.
    client.S().OnTcData(full.data(), NetSession::kMaxTcBlobSize + 1);
    EXPECT_FALSE(client.S().TcReady());
}

TEST(SessionTest, OversizedMapDataIsRefused)
{
    Side client;
    client.S().role = 1;
    // The buffer is a single byte while the size claims 268435457, one more than 256 * 1024 *
    // 1024. Any read before the size check would leave the buffer.
    const uint8_t byte = 0;
    testing::internal::CaptureStderr();
    client.S().OnMapData(&byte, 268435457);  // refused before a byte is read
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OnMapData: rejected oversized packet (268435457 bytes > 268435456 limit)"),
              std::string::npos);
    EXPECT_FALSE(client.S().MapReady());
}

// A level the client cannot read never starts a match on a level of the client's own: the
// session fails with a clear text, and the host sees the link close.
TEST(SessionTest, UnreadableLevelFromTheHostFailsTheSession)
{
    // Both blobs carry trailing bytes that match their own dimensions, 2 * 2 = 4 cells in the
    // first and 4097 * 2 = 8194 in the second, with the same tail behind. So they are not refused
    // for being short: the first falls on its random state, the second on its width.
    std::vector<uint8_t> badState;
    NetWriter w{badState};
    w.U16(2), w.U16(2), w.U32(3);
    w.Bytes("abc", 3);  // not a random state
    w.U32(0);
    badState.resize(badState.size() + 4 + 768 + 2, 0);
    std::vector<uint8_t> tooWide;
    NetWriter w2{tooWide};
    w2.U16(4097), w2.U16(2), w2.U32(0), w2.U32(0);
    tooWide.resize(tooWide.size() + 4097 * 2 + 768 + 2, 0);
    const std::vector<uint8_t> blobs[] = {
        WrapBlob(badState), WrapBlob(tooWide), {1, 9, 9, 9, 9, 9}, {0, 1, 0}};
    for (const std::vector<uint8_t>& blob : blobs) {
        Side client;
        client.S().role = 1;
        FeedClientHandshake(client.S(), blob);
        testing::internal::CaptureStderr();
        // The client opens the level when the last piece arrives, so the failure appears at the
        // Hello and not at OnMapData. That is why only this call has its stderr captured.
        client.S().OnHello(1, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(client.State(), NetSessionState::Failed);
        EXPECT_EQ(client.S().failureText, "THE HOST'S LEVEL COULD NOT BE READ");
        EXPECT_NE(err.find("THE HOST'S LEVEL COULD NOT BE READ"), std::string::npos);
        EXPECT_EQ(client.S().TakeController(), nullptr);
        EXPECT_EQ(client.S().ActiveController(), nullptr);
    }

    // Over loopback: the host's map is replaced by junk on its way.
    LoopbackMatch m;
    // Replaces the handler for map data and leaves the rest of the link alone, so every other
    // piece of the handshake is genuine. The junk is handed to the session in place of the host's
    // blob.
    m.client.S().transport.onMapData = [&](const uint8_t*, size_t) {
        const uint8_t junk[6] = {1, 0xFF, 0xFF, 0, 0, 0};
        m.client.S().OnMapData(junk, sizeof junk);
    };
    ASSERT_TRUE(m.host.S().HostLan(0));
    ASSERT_TRUE(m.client.S().JoinLan("127.0.0.1", PortOf(m.host.S().transport)));
    testing::internal::CaptureStderr();
    // Both ends are awaited: the client fails on the level and closes the link, and the host
    // learns of it only as a lost peer, possibly some rounds later.
    const bool ended = PumpBoth(m.host, m.client, [&] {
        return m.client.State() == NetSessionState::Failed &&
               m.host.State() == NetSessionState::PeerDisconnected;
    });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended) << int(m.client.State()) << " " << int(m.host.State());
}

// A host whose chosen level does not load plays no other: it fails naming the file and the
// reason, keeps the choice, and the client sees the link close. Both for the first match and
// for a rematch.
TEST(SessionTest, HostWhoseLevelDoesNotLoadStartsNoMatch)
{
    // The reason is compared as the exact end of the failure text, so a change of wording in the
    // level loader shows up here.
    struct Case {
        const char* file;
        const char* contents;  // nullptr: no such file
        const char* reason;
        bool rematch;
    };
    const Case cases[] = {
        {"cut.lev", "short", "the file ends early", false},
        {"gone.lev", nullptr, "No such file or directory", false},
        {"cut2.lev", "QDLEVEL2", "it is not a level (bad header or size)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::filesystem::path(testing::TempDir()) / c.file;
        // A file left by an earlier run would let the \"gone.lev\" case find something. Removing a
        // path that does not exist is not an error.
        std::filesystem::remove(path);
        if (c.contents)
            WriteLevelFile(c.file, c.contents);
        LoopbackMatch m;
        if (c.rematch) {
            // A rematch needs a first match that worked and both sides back between matches. The
            // client's ready must have arrived before the host toggles its own, because it is the
            // host's toggle that starts the match and thereby loads the level.
            ASSERT_TRUE(m.Connect());
            m.host.S().FinishMatch();
            m.client.S().FinishMatch();
            m.host.S().SetNextLevel(false, path);
            m.client.S().ToggleReady();
            ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return m.host.S().remoteReady == 1; }));
            m.host.S().ToggleReady();
        } else {
            m.host.settings->randomLevel = false;
            m.host.settings->levelFile = path;
            ASSERT_TRUE(m.host.S().HostLan(0));
            ASSERT_TRUE(m.client.S().JoinLan("127.0.0.1", PortOf(m.host.S().transport)));
        }
        // Taken before pumping: 0 for a first match and 1 for a rematch. The same number
        // afterwards proves that the client made no controller for the match that failed.
        const size_t clientMatches = m.client.made.size();
        testing::internal::CaptureStderr();
        const bool ended = PumpBoth(m.host, m.client, [&] {
            return m.host.State() == NetSessionState::Failed &&
                   m.client.State() == NetSessionState::PeerDisconnected;
        });
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended) << int(m.host.State()) << " " << int(m.client.State());
        EXPECT_EQ(m.host.S().failureText, "Could not load the level " + path + ": " + c.reason);
        EXPECT_EQ(m.host.S().TakeController(), nullptr);
        EXPECT_EQ(m.host.S().ActiveController(), nullptr);
        EXPECT_EQ(m.client.made.size(), clientMatches);
        EXPECT_EQ(m.client.S().ActiveController(), nullptr);
        // The failure must not fall back to a random level or clear the path, since either would
        // silently change what the host had chosen.
        EXPECT_FALSE(m.host.settings->randomLevel);
        EXPECT_EQ(m.host.settings->levelFile, path);
    }
}

TEST(SessionTest, WithoutAControllerTheMatchDoesNotStart)
{
    Side host;
    // An empty factory makes no controller. All pieces of the handshake are there, yet the session
    // has to stay in Handshaking, as InGame without a controller would leave nothing to play.
    host.S().makeController = {};
    StartHostOffline(host);
    EXPECT_EQ(host.State(), NetSessionState::Handshaking);
    EXPECT_EQ(host.S().TakeController(), nullptr);
}

// Checksums.

struct ChecksumFixture : testing::Test {
    // A host in game and in epoch 1, the match proper. GoogleTest builds a new fixture for each
    // test, so checksums and the desync flag do not carry over. The epoch is set by hand because
    // the fake controller does not advance it.
    Side host;
    void SetUp() override
    {
        StartHostOffline(host);
        ASSERT_EQ(host.State(), NetSessionState::InGame);
        host.Ctrl().epoch = 1;
    }
    // Goes through the callback the session put on the controller, as a real controller reports
    // its confirmed frames, while Remote enters where the link delivers the peer's value.
    void Local(uint32_t frame, uint32_t value) { host.Ctrl().onChecksum(1, int32_t(frame), value); }
    void Remote(uint32_t frame, uint32_t value, uint8_t epoch = 1)
    {
        host.S().OnRemoteChecksum(epoch, frame, value);
    }
};

TEST_F(ChecksumFixture, EqualChecksumsInEitherOrderLeaveNoTrace)
{
    Remote(10, 0xAAAA);  // before the local one: held
    EXPECT_EQ(host.S().PendingChecksumCount(), 1u);
    Local(10, 0xAAAA);
    EXPECT_EQ(host.S().PendingChecksumCount(), 0u);
    // The other order: a local checksum waits in the ring and is not counted as pending, so the
    // remote one finds it there and the count stays 0.
    Local(11, 0xBBBB);
    Remote(11, 0xBBBB);
    EXPECT_EQ(host.S().PendingChecksumCount(), 0u);
    EXPECT_FALSE(host.S().desyncDetected);
}

TEST_F(ChecksumFixture, MismatchSetsTheDesyncFlag)
{
    struct Case {
        bool remoteFirst;
    } cases[] = {{true}, {false}};
    // Each case has its own Side, because the desync flag stays set once raised. In both orders
    // the log must name the same value as local and the same as remote, so a swapped comparison
    // would be noticed.
    for (const Case& c : cases) {
        Side side;
        StartHostOffline(side);
        side.Ctrl().epoch = 1;
        testing::internal::CaptureStderr();
        if (c.remoteFirst) {
            side.S().OnRemoteChecksum(1, 42, 0x2222);
            side.Ctrl().onChecksum(1, 42, 0x1111);
        } else {
            side.Ctrl().onChecksum(1, 42, 0x1111);
            side.S().OnRemoteChecksum(1, 42, 0x2222);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(side.S().desyncDetected);
        EXPECT_EQ(side.S().desyncFrame, 42u);
        EXPECT_NE(err.find("DESYNC DETECTED at frame 42! local=00001111 remote=00002222"), std::string::npos)
            << err;
    }
}

TEST_F(ChecksumFixture, SharedRingEntryGoesToThePendingList)
{
    // 133 is 128 + 5, and both frames map to ring entry 5. The remote value for frame 5 must be
    // checked against the frame number stored there: comparing 0x5 with 0x1 would report a desync
    // between two different frames. It waits as pending instead, and the real difference, 0x5
    // against 0x6, is found when the local frame 5 comes.
    Local(133, 0x1);
    Remote(5, 0x5);  // ring entry 5 holds frame 133
    EXPECT_EQ(host.S().PendingChecksumCount(), 1u);
    Local(5, 0x6);
    EXPECT_TRUE(host.S().desyncDetected);
    EXPECT_EQ(host.S().desyncFrame, 5u);
}

TEST_F(ChecksumFixture, FullPendingListDropsFurtherChecksums)
{
    // Frames 1000 to 1127 fill the 128 places. The value for frame 5000 then finds no room, so the
    // differing local one has nothing to be compared with, and the full list is left as it was.
    for (uint32_t f = 0; f < 128; ++f)
        Remote(1000 + f, f);
    EXPECT_EQ(host.S().PendingChecksumCount(), 128u);
    Remote(5000, 0x9999);  // dropped: never compared
    Local(5000, 0x1234);
    EXPECT_FALSE(host.S().desyncDetected);
    EXPECT_EQ(host.S().PendingChecksumCount(), 128u);
}

TEST_F(ChecksumFixture, OtherEpochsAndLateChecksumsAreIgnored)
{
    // The first remote value differs too, but it belongs to epoch 0 and must not be held against a
    // frame of epoch 1. The later mismatch at frame 8 does not move desyncFrame, which keeps the
    // first frame that differed, and frame 9 is not even stored as pending.
    Local(7, 0x70);
    Remote(7, 0x71, 0);  // the selection epoch: ignored
    EXPECT_FALSE(host.S().desyncDetected);
    Remote(7, 0x72);
    ASSERT_TRUE(host.S().desyncDetected);
    Local(8, 0x80);
    Remote(8, 0x81);  // after a desync the remote step stops
    EXPECT_EQ(host.S().desyncFrame, 7u);
    Remote(9, 1);
    EXPECT_EQ(host.S().PendingChecksumCount(), 0u);
}

// Early input batches and peer notices.

TEST(SessionTest, EarlyBatchesAreQueuedBoundedAndHandedOver)
{
    Side host;
    // There is no controller yet, so the session has to hold the batches itself. Of the first four
    // calls two are kept: nine inputs exceed the limit for early batches, and a start of
    // 0xFFFFFFF0 would be negative as a signed frame.
    const uint8_t inputs[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    host.S().OnInputBatch(1, 0, 9, inputs, 0);  // more than 8: dropped
    host.S().OnInputBatch(1, 10, 8, inputs, 12);
    host.S().OnInputBatch(0, 20, 2, inputs + 2, 20);
    host.S().OnInputBatch(1, 0xFFFFFFF0u, 4, inputs, 0xFFFFFFF1u);  // frames out of range
    EXPECT_EQ(host.S().EarlyBatchCount(), 2u);
    // Far more than the queue takes. The later arrivals are the ones dropped: the first two
    // batches are still at the front when the controller gets them.
    for (int i = 0; i < 300; ++i)
        host.S().OnInputBatch(0, 30, 1, inputs, 30);
    EXPECT_EQ(host.S().EarlyBatchCount(), NetSession::kMaxEarlyBatches);

    StartHostOffline(host);
    ASSERT_EQ(host.State(), NetSessionState::InGame);
    // The queue is handed over in the order of arrival and emptied, so a second start cannot
    // deliver the same batches again.
    const auto& got = host.Ctrl().batches;
    ASSERT_EQ(got.size(), NetSession::kMaxEarlyBatches);
    EXPECT_EQ(got[0].start, 10);
    EXPECT_EQ(got[0].inputs, std::vector<uint8_t>(inputs, inputs + 8));
    EXPECT_EQ(got[0].senderFrame, 12);
    EXPECT_EQ(got[1].epoch, 0);
    EXPECT_EQ(got[1].start, 20);
    EXPECT_EQ(host.S().EarlyBatchCount(), 0u);

    // With a controller in place the limit of 8 inputs no longer applies, and 64 go through in one
    // batch. The temporary vector lives until the call returns, which is enough because the fake
    // copies the inputs.
    host.S().OnInputBatch(1, 40, 64, std::vector<uint8_t>(64, 3).data(), 50);  // live: straight through
    EXPECT_EQ(host.Ctrl().batches.back().inputs.size(), 64u);
}

// Batches of an ended match still on their way never reach the next match: each match of a
// session plays in epochs of its own.
TEST(SessionTest, BatchesOfAnEndedMatchAreDropped)
{
    // The first match uses epoch 0 for the weapon selection and 1 for the match, the second uses 2
    // and 3. Between the matches the session can therefore tell late batches (0 and 1) from early
    // ones (2) by the epoch alone, even though their frame numbers may overlap.
    Side host;
    StartHostOffline(host);
    ASSERT_EQ(host.State(), NetSessionState::InGame);
    EXPECT_EQ(host.Ctrl().epoch, 0);
    host.S().FinishMatch();
    const uint8_t inputs[4] = {1, 2, 3, 4};
    host.S().OnInputBatch(0, 100, 4, inputs, 100);  // the ended match's selection
    host.S().OnInputBatch(1, 900, 4, inputs, 901);  // and its match proper
    EXPECT_EQ(host.S().EarlyBatchCount(), 0u);
    host.S().OnInputBatch(2, 0, 4, inputs, 1);  // the next match's, early
    EXPECT_EQ(host.S().EarlyBatchCount(), 1u);
    host.S().StartRematch();
    ASSERT_EQ(host.made.size(), 2u);
    EXPECT_EQ(host.Ctrl().epoch, 2);
    ASSERT_EQ(host.Ctrl().batches.size(), 1u);
    EXPECT_EQ(host.Ctrl().batches[0].epoch, 2);
    // Checksums of the ended match are not compared with this one's either.
    host.Ctrl().epoch = 3;
    host.S().OnRemoteChecksum(1, 16, 0x1234);
    host.Ctrl().onChecksum(3, 16, 0x9999);
    EXPECT_FALSE(host.S().desyncDetected);
}

TEST(SessionTest, LevelChoiceKeepsOnlyTheFileName)
{
    // Both kinds of slash separate folders, whatever the platform. Where no usable file name
    // remains, as in \"../..\" or with a drive colon in \"c:evil.lev\", an empty name is stored.
    struct Case {
        const char* sent;
        const char* kept;
    } cases[] = {
        {"caves.lev", "caves.lev"},
        {"/home/x/Levels/caves.lev", "caves.lev"},
        {"..\\..\\win.ini", "win.ini"},
        {"../..", ""},
        {"", ""},
        {"c:evil.lev", ""},
    };
    for (const Case& c : cases) {
        Side client;
        client.S().role = 1;
        // State and ready flag are set directly, as no link is needed. The flag starts at 1 so
        // that its reset can be seen: a ready given for the previous level must not count for a
        // new one.
        client.S().state = NetSessionState::BetweenMatches;
        client.S().localReady = 1;
        client.S().OnLevelChoice(false, c.sent);
        EXPECT_EQ(client.settings->levelFile, c.kept) << c.sent;
        EXPECT_FALSE(client.settings->randomLevel);
        EXPECT_EQ(client.S().localReady, 0);
    }
    Side host;  // a host ignores the message
    host.S().state = NetSessionState::BetweenMatches;
    host.settings->levelFile = "mine.lev";
    host.S().OnLevelChoice(true, "theirs.lev");
    EXPECT_EQ(host.settings->levelFile, "mine.lev");
}

// Over loopback.

TEST(SessionTest, LoopbackHandshakeBringsBothSidesToTheSameMatch)
{
    // Values that differ from the client's, set before connecting, so that equality afterwards can
    // come only from the transfer. The delay of 12 lies above the limit, and the host must cut its
    // own setting to 7 as well, or the two sides would run with different delays.
    LoopbackMatch m;
    m.host.settings->lives = 7;
    m.host.settings->gameMode = 1;
    m.host.settings->inputDelay = 12;
    m.host.settings->worms[2]->name = "A-rather-long-host-worm-name";
    m.client.settings->worms[2]->name = "Cli";
    ASSERT_TRUE(m.Connect());

    EXPECT_EQ(m.client.settings->lives, 7);
    EXPECT_EQ(m.client.settings->gameMode, 1);
    EXPECT_EQ(m.client.settings->inputDelay, 7);
    EXPECT_EQ(m.host.settings->inputDelay, 7);
    EXPECT_EQ(m.client.S().seed, m.host.S().seed);
    EXPECT_FALSE(m.client.S().HasReceivedTc());

    // Level and random state must be identical on both sides, because each side simulates the
    // whole match by itself and a single different draw would pull them apart.
    Game& hg = m.host.Ctrl().game;
    Game& cg = m.client.Ctrl().game;
    EXPECT_EQ(cg.level.width, hg.level.width);
    EXPECT_EQ(cg.level.data, hg.level.data);
    EXPECT_EQ(cg.level.materials, hg.level.materials);
    EXPECT_EQ(cg.rand, hg.rand);
    EXPECT_EQ(cg.rand.last, hg.rand.last);
    EXPECT_EQ(hg.worms[1]->settings->name, "Cli");
    // Names travel cut to 23 characters, so the host's 28 arrive as \"A-rather-long-host-worm\".
    EXPECT_EQ(cg.worms[0]->settings->name, std::string("A-rather-long-host-worm-name").substr(0, 23));
    EXPECT_EQ(m.client.Ctrl().remoteFrames.size(), 7u);
}

TEST(SessionTest, LoopbackMatchCarriesInputsNoticesAndChecksums)
{
    LoopbackMatch m;
    ASSERT_TRUE(m.Connect());
    FakeController& hc = m.host.Ctrl();
    FakeController& cc = m.client.Ctrl();
    // The fakes stay in the epoch they were made with, so both are moved to the match proper
    // before anything tagged with epoch 1 is sent.
    hc.epoch = cc.epoch = 1;

    // Batches and checksums travel unreliably (ENet may drop them when it throttles), so they
    // are sent again on every round, as the controller does every frame.
    auto pumpSending = [&](const std::function<void()>& send, const std::function<bool()>& done) {
        return PumpUntil([&] { send(), m.host.S().Poll(), m.client.S().Poll(); }, done);
    };
    const uint8_t inputs[3] = {1, 2, 4};
    ASSERT_TRUE(
        pumpSending([&] { hc.sendInputs(1, 5, 3, inputs, 6, 4, 2); }, [&] { return !cc.batches.empty(); }));
    // Sending is repeated until the first batch arrives, so copies may follow. Only the first
    // entry is examined.
    EXPECT_EQ(cc.batches[0].start, 5);
    EXPECT_EQ(cc.batches[0].inputs, std::vector<uint8_t>(inputs, inputs + 3));
    EXPECT_EQ(cc.batches[0].senderFrame, 6);

    // Each notice is awaited before the next goes out, so resume is seen as a change of its own
    // and not merged with the pause.
    hc.onPause();
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return cc.pausedByPeer; }));
    hc.onResume();
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return !cc.pausedByPeer; }));
    cc.onEndMatch();
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return hc.peerEndMatches == 1; }));
    // The peer's leaving stops the host's controller but does not close the link: the checksums
    // below still travel over it.
    cc.onDisconnect();
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return hc.stops == 1; }));

    hc.onChecksum(1, 10, 0xAAAA);
    cc.onChecksum(1, 10, 0xAAAA);
    // Nothing is expected to happen, so the only way to check is to let a fixed time pass with
    // both sides polling.
    PumpBoth(
        m.host, m.client, [] { return false; }, 100);
    EXPECT_FALSE(m.host.S().desyncDetected);
    EXPECT_FALSE(m.client.S().desyncDetected);

    testing::internal::CaptureStderr();
    const bool both = pumpSending(
        [&] {
            // Both sides report frame 11 in every round, with different values. Each side has to
            // find the mismatch for itself, since each compares its own value with the one
            // received.
            hc.onChecksum(1, 11, 0x1111);
            cc.onChecksum(1, 11, 0x2222);
        },
        [&] { return m.host.S().desyncDetected && m.client.S().desyncDetected; });
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(both);
    EXPECT_EQ(m.host.S().desyncFrame, 11u);
    EXPECT_EQ(m.client.S().desyncFrame, 11u);
}

TEST(SessionTest, LoopbackRematch)
{
    LoopbackMatch m;
    ASSERT_TRUE(m.Connect());
    m.host.S().FinishMatch();
    m.client.S().FinishMatch();
    ASSERT_EQ(m.host.State(), NetSessionState::BetweenMatches);
    EXPECT_EQ(m.host.S().ActiveController(), nullptr);
    // The host makes its own map and counts as ready at once, while the client must wait for the
    // next one to be sent.
    EXPECT_TRUE(m.host.S().MapReady());
    EXPECT_FALSE(m.client.S().MapReady());

    // The host's own ready, then a level change: both sides end up not ready.
    m.host.S().ToggleReady();
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return m.client.S().remoteReady == 1; }));
    // The path is the host's own. The client is told just the file name and gets the level's
    // contents with the map data when the rematch starts, so it needs no such file.
    m.host.S().SetNextLevel(false, WriteLevelFile("caves.lev", SmallLevel()));
    EXPECT_EQ(m.host.S().localReady, 0);
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return m.client.settings->levelFile == "caves.lev"; }));
    // The level choice and the ready state need not arrive in the same round, so both sides get a
    // little more time before the ready flag is read.
    PumpBoth(
        m.host, m.client, [] { return false; }, 50);
    EXPECT_EQ(m.client.S().remoteReady, 0);
    EXPECT_FALSE(m.client.settings->randomLevel);

    // The client's ready only records; the host's own toggle starts the rematch.
    m.client.S().ToggleReady();
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return m.host.S().remoteReady == 1; }));
    EXPECT_EQ(m.host.State(), NetSessionState::BetweenMatches);
    const uint32_t oldSeed = m.host.S().seed;
    m.host.S().ToggleReady();
    EXPECT_EQ(m.host.State(), NetSessionState::InGame);
    ASSERT_EQ(m.host.made.size(), 2u);
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return m.client.State() == NetSessionState::InGame; }));
    ASSERT_EQ(m.client.made.size(), 2u);
    // Used up by the start, so that the next rematch waits for a new Hello and cannot begin with
    // the old seed.
    EXPECT_FALSE(m.client.S().HelloReceived());
    EXPECT_EQ(m.client.S().seed, m.host.S().seed);
    (void)oldSeed;
    // 16 is the width of SmallLevel, so the match is played on the chosen file and not on a random
    // level.
    EXPECT_EQ(m.host.Ctrl().game.level.width, 16);
    EXPECT_EQ(m.client.Ctrl().game.level.data, m.host.Ctrl().game.level.data);
    EXPECT_EQ(m.client.Ctrl().game.rand, m.host.Ctrl().game.rand);
    // All four flags are back to 0 once the match runs, otherwise the next lobby would begin with
    // someone already ready.
    EXPECT_EQ(m.host.S().localReady + m.host.S().remoteReady + m.client.S().localReady +
                  m.client.S().remoteReady,
              0);
}

TEST(SessionTest, LoopbackTcTransferAndGivingItBack)
{
    // The client's own TC is another one: a tiny in-memory folder.
    MemoryFs own;
    own.files["tc.cfg"] = {'x'};
    LoopbackMatch m(MakeMemoryFsRoot(own), "homegrown");
    std::vector<std::shared_ptr<Common>> changes;
    // Set before connecting, because the exchange of the TC happens during the handshake.
    m.client.S().onCommonChanged = [&](std::shared_ptr<Common> c) { changes.push_back(c); };
    ASSERT_TRUE(m.Connect());
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes[0]);
    EXPECT_NE(changes[0], BundledCommon());
    EXPECT_TRUE(m.client.S().HasReceivedTc());
    EXPECT_EQ(m.client.settings->tc, "quarndell");
    EXPECT_EQ(m.client.S().GetCommon(), changes[0]);
    EXPECT_EQ(changes[0]->weapons.size(), BundledCommon()->weapons.size());
    // The match has to run on the received TC: the controller must have been made after the
    // switch, or the two sides would simulate different constants and weapons.
    EXPECT_EQ(m.client.Ctrl().game.common, changes[0]);

    // Ending the session gives the borrowed TC back: a second change brings the old Common, the
    // very same object, and the old name returns to the settings.
    m.client.session.reset();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], BundledCommon());
    EXPECT_EQ(m.client.settings->tc, "homegrown");
}

TEST(SessionTest, LoopbackVersionMismatchFailsNamingBothVersions)
{
    // A peer of another build: its Hello carries version 7.
    NetTransport other;
    ASSERT_TRUE(other.Listen(0));
    Side client;
    bool otherLost = false;
    other.onDisconnected = [&] { otherLost = true; };
    other.onConnected = [&] {
        // A valid Hello with just the version byte overwritten. Everything else the client needs
        // is sent in good order too, so the version is the one reason left for not starting.
        std::vector<uint8_t> hello = NetTransport::EncodeHello(1, 0);
        hello[1] = 7;
        other.SendReliable(hello);
        other.SendTcInfo(client.S().GetTcHash(), "quarndell");
        other.SendPlayerInfo(Info("old"));
        other.SendMatchSettings(NetSession::MakeMatchSettings(Settings()));
        other.SendMapData(LevelBlob(1));
    };
    ASSERT_TRUE(client.S().JoinLan("127.0.0.1", PortOf(other)));
    testing::internal::CaptureStderr();
    const bool got = PumpUntil([&] { other.Poll(), client.S().Poll(); },
                               [&] { return client.State() == NetSessionState::Failed; });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(got);
    EXPECT_NE(err.find("peer=7 local=9"), std::string::npos) << err;
    EXPECT_EQ(client.S().failureText, "PROTOCOL VERSION MISMATCH: PEER 7, LOCAL 9");
    EXPECT_FALSE(client.S().HelloReceived());
    EXPECT_TRUE(client.made.empty());
    // The other side is told the link is closed.
    EXPECT_TRUE(PumpUntil([&] { other.Poll(); }, [&] { return otherLost; }));
}

TEST(SessionTest, LoopbackPeerLossAndRefusedStarts)
{
    LoopbackMatch m;
    ASSERT_TRUE(m.Connect());
    // A refused call must leave the running match alone; the host still goes on to notice the
    // client's leaving below.
    EXPECT_FALSE(m.host.S().HostLan(0));  // not from InGame
    m.client.S().Disconnect();
    EXPECT_EQ(m.client.State(), NetSessionState::Idle);
    EXPECT_EQ(m.client.S().ActiveController(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { m.host.S().Poll(); },
                          [&] { return m.host.State() == NetSessionState::PeerDisconnected; }));
    // A further poll must not report the loss again or move the state on.
    m.host.S().Poll();  // nothing more happens
    EXPECT_EQ(m.host.State(), NetSessionState::PeerDisconnected);

    // A port already taken fails to host.
    Side second;
    // The first host lost its peer but still holds its port, so the second one cannot bind it.
    EXPECT_FALSE(second.S().HostLan(PortOf(m.host.S().transport)));
    EXPECT_EQ(second.State(), NetSessionState::Failed);
    Side third;
    EXPECT_FALSE(third.S().JoinLan("", 1));
    EXPECT_EQ(third.State(), NetSessionState::Failed);
}

TEST(SessionTest, LoopbackHandshakeWithTheProgramsController)
{
    auto hostSettings = std::make_shared<Settings>();
    auto clientSettings = std::make_shared<Settings>();
    hostSettings->worms[2]->name = "Hoster";
    clientSettings->worms[2]->name = "Joiner";
    // No factory is set here, so the sessions build the program's real controllers, unlike the
    // tests that use Side.
    NetSession host(BundledCommon(), hostSettings, NodeFromNativePath(kTcDir));
    NetSession client(BundledCommon(), clientSettings, NodeFromNativePath(kTcDir));
    ASSERT_TRUE(host.HostLan(0));
    ASSERT_TRUE(client.JoinLan("127.0.0.1", PortOf(host.transport)));
    ASSERT_TRUE(PumpUntil(
        [&] { host.Poll(), client.Poll(); },
        [&] { return host.state == NetSessionState::InGame && client.state == NetSessionState::InGame; }));
    // TakeController hands over ownership once, and a second call gives null. The session keeps
    // pointing at the controller as its active one, so the taker must keep it alive until
    // FinishMatch makes the session let go.
    std::unique_ptr<NetMatchController> hc = host.TakeController();
    std::unique_ptr<NetMatchController> cc = client.TakeController();
    ASSERT_TRUE(hc && cc);
    EXPECT_EQ(host.ActiveController(), hc.get());  // still the active one
    EXPECT_EQ(host.TakeController(), nullptr);
    EXPECT_TRUE(hc->levelReady && cc->levelReady);
    EXPECT_EQ(hc->CurrentGame()->level.data, cc->CurrentGame()->level.data);
    EXPECT_EQ(hc->CurrentGame()->rand, cc->CurrentGame()->rand);
    EXPECT_EQ(hc->CurrentGame()->worms.at(1)->settings->name, "Joiner");
    EXPECT_EQ(cc->CurrentGame()->worms.at(0)->settings->name, "Hoster");
    host.FinishMatch();
    client.FinishMatch();
    EXPECT_EQ(host.ActiveController(), nullptr);
}

TEST(SessionLogDeathTest, EverySeventiethChecksumIsLogged)
{
    // The threadsafe style runs the test program anew for the child, so the environment variable
    // and the exit stay out of the other tests. The suite's name ends in DeathTest, which makes
    // GoogleTest run it before the ordinary suites.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        setenv("QUARNDELL_CHECKSUM_LOG", "1", 1);
        Side host;
        StartHostOffline(host);
        host.Ctrl().epoch = 1;
        // Frames count from 0, so the 70th checksum belongs to frame 69 and the 140th to frame
        // 139. The low digits follow: 69 is 0x45 and 139 is 0x8b. In each round the local value
        // comes first, hence the order of the expected lines.
        for (int f = 0; f < 140; ++f) {
            host.Ctrl().onChecksum(1, f, 0xC0DE0000u + uint32_t(f));
            host.S().OnRemoteChecksum(1, uint32_t(f), 0xC0DE0000u + uint32_t(f));
        }
        // The exit code carries the result out of the child, as an expectation failing in there
        // would not reach the parent: 0 stands for no desync.
        std::exit(host.S().desyncDetected ? 1 : 0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0),
                "\\[checksum local\\] count=70 frame=69 value=c0de0045\n"
                "\\[checksum remote\\] count=70 frame=69 value=c0de0045\n"
                "\\[checksum local\\] count=140 frame=139 value=c0de008b\n");
}

TEST_F(ChecksumFixture, ANewMatchStartsWithCleanChecksums)
{
    // Frame 5 is left in the ring without a partner, and frame 7 raises the desync. The new match
    // must inherit neither of them.
    Local(5, 0x50);
    Local(7, 0x70);
    Remote(7, 0x71);
    ASSERT_TRUE(host.S().desyncDetected);
    Remote(900, 1);  // ignored after the desync
    host.S().FinishMatch();
    host.S().StartRematch();
    ASSERT_EQ(host.State(), NetSessionState::InGame);
    ASSERT_EQ(host.made.size(), 2u);
    // The helpers tag their checksums with epoch 1, so the new controller is put into that epoch.
    // Otherwise Remote would be ignored for its epoch, and the test would not show whether the
    // ring was emptied: an old 0x50 would clash with the 0x55 below.
    host.Ctrl().epoch = 1;
    EXPECT_FALSE(host.S().desyncDetected);
    EXPECT_EQ(host.S().desyncFrame, 0u);
    // Frame 5 of the new match is not compared with frame 5 of the last one.
    Remote(5, 0x55);
    EXPECT_FALSE(host.S().desyncDetected);
    EXPECT_EQ(host.S().PendingChecksumCount(), 1u);
    Local(5, 0x55);
    EXPECT_FALSE(host.S().desyncDetected);
    EXPECT_EQ(host.S().PendingChecksumCount(), 0u);
}

TEST(SessionTest, ControllerOutlivingTheSessionCallsNothing)
{
    // Lives outside the inner block, so the session is destroyed first. Its callbacks must stay
    // callable and do nothing then; the test passes when all the calls return.
    std::unique_ptr<NetMatchController> kept;
    {
        Side host;
        StartHostOffline(host);
        ASSERT_EQ(host.State(), NetSessionState::InGame);
        kept = host.S().TakeController();
    }
    const uint8_t inputs[2] = {1, 2};
    kept->sendInputs(1, 0, 2, inputs, 1, -1, -1);
    kept->onChecksum(1, 0, 5);
    kept->onPause();
    kept->onResume();
    kept->onEndMatch();
    kept->onDisconnect();
}

// However often a peer asks, the TC goes out once, and only while the handshake needs it.
TEST(SessionTest, TcIsSentOncePerSession)
{
    Side host;
    ASSERT_TRUE(host.S().HostLan(0));
    NetTransport peer;
    int tcs = 0;
    peer.onTcData = [&](const uint8_t*, size_t) { ++tcs; };
    peer.onConnected = [&] {
        // All requests leave in one go over the reliable channel, so the host sees 20 of them
        // during a single handshake.
        for (int i = 0; i < 20; ++i)
            peer.SendTcRequest(true);
    };
    ASSERT_TRUE(peer.Connect("127.0.0.1", PortOf(host.S().transport)));
    // The condition waits for a second TC, which must not come, so this normally runs its full
    // 1500 ms. The exact count afterwards also catches the case of none arriving.
    PumpUntil([&] { peer.Poll(), host.S().Poll(); }, [&] { return tcs > 1; }, 1500);
    EXPECT_EQ(tcs, 1);

    // Outside the handshake nothing goes out.
    Side other;
    ASSERT_TRUE(other.S().HostLan(0));
    NetTransport late;
    int lateTcs = 0;
    late.onTcData = [&](const uint8_t*, size_t) { ++lateTcs; };
    ASSERT_TRUE(late.Connect("127.0.0.1", PortOf(other.S().transport)));
    ASSERT_TRUE(PumpUntil([&] { late.Poll(), other.S().Poll(); },
                          [&] { return other.State() == NetSessionState::Handshaking; }));
    // The state is changed by hand while the link stays up, so the request does reach the host and
    // is turned down for the state alone.
    other.S().state = NetSessionState::BetweenMatches;
    late.SendTcRequest(true);
    PumpUntil([&] { late.Poll(), other.S().Poll(); }, [&] { return lateTcs > 0; }, 500);
    EXPECT_EQ(lateTcs, 0);
}

// A client plays with the host's match settings and its network player without AI, and gets
// its own back when the session ends, however it ends: what it saves at exit is its own.
TEST(SessionTest, ClientGetsItsOwnSettingsBackAfterTheSession)
{
    enum class End { ClientLeaves, HostLeaves };
    for (End end : {End::ClientLeaves, End::HostLeaves}) {
        SCOPED_TRACE(end == End::ClientLeaves ? "client leaves" : "host leaves");
        auto hostSettings = std::make_shared<Settings>();
        auto clientSettings = std::make_shared<Settings>();
        // Each value differs from what the client has or would have by default, so taking over and
        // giving back are both visible.
        hostSettings->lives = 1;
        hostSettings->loadingTime = 40;
        hostSettings->blood = 300;
        hostSettings->weapTable[3] = 2;
        hostSettings->inputDelay = 5;
        hostSettings->shadow = false;
        clientSettings->lives = 15;
        clientSettings->worms[2]->controller = 1;
        clientSettings->levelFile = "own.lev";
        clientSettings->randomLevel = false;
        // The text a save would write, taken before any session exists. Comparing it at the end
        // covers every setting that is saved, not just those named here.
        const std::string ownText = WriteSettingsToml(*clientSettings);
        auto host = std::make_unique<NetSession>(BundledCommon(), hostSettings, NodeFromNativePath(kTcDir));
        auto client =
            std::make_unique<NetSession>(BundledCommon(), clientSettings, NodeFromNativePath(kTcDir));
        ASSERT_TRUE(host->HostLan(0));
        ASSERT_TRUE(client->JoinLan("127.0.0.1", PortOf(host->transport)));
        ASSERT_TRUE(PumpUntil([&] { host->Poll(), client->Poll(); },
                              [&] {
                                  return host->state == NetSessionState::InGame &&
                                         client->state == NetSessionState::InGame;
                              }));
        std::unique_ptr<NetMatchController> cc = client->TakeController();
        EXPECT_GE(cc->roundTripMs, 0) << "the session passes the link's round trip on";
        cc->Focus();  // the match takes the AI off the network player
        EXPECT_EQ(clientSettings->lives, 1);
        EXPECT_EQ(clientSettings->worms[2]->controller, 0);
        host->FinishMatch();
        client->FinishMatch();
        // The client began with randomLevel false and a file of its own. The host's choice
        // overwrites this between the matches, so settings changed after the handshake must be
        // given back too.
        host->SetNextLevel(true, "");
        ASSERT_TRUE(
            PumpUntil([&] { host->Poll(), client->Poll(); }, [&] { return clientSettings->randomLevel; }));
        if (end == End::ClientLeaves) {
            // Disconnecting alone has to restore the settings, with the session object still
            // alive. In the other branch the loss of the host comes first and the destruction of
            // the session completes it.
            client->Disconnect();
        } else {
            host.reset();
            ASSERT_TRUE(PumpUntil([&] { client->Poll(); },
                                  [&] { return client->state == NetSessionState::PeerDisconnected; }));
            client.reset();
        }
        EXPECT_EQ(WriteSettingsToml(*clientSettings), ownText);
        EXPECT_EQ(clientSettings->lives, 15);
        EXPECT_EQ(clientSettings->worms[2]->controller, 1);
    }
}

// Time-outs of the handshake, on the session's own clock.

namespace {

// A peer that connects (or listens) and then says nothing, keeping its side of ENet alive.
struct SilentPeer {
    // The handlers hold `this`, so the object must stay in place. It sends no message of its own,
    // but its transport still has to be polled for ENet to complete and keep the connection.
    NetTransport t;
    bool connected = false, lost = false;
    SilentPeer()
    {
        t.onConnected = [this] { connected = true; };
        t.onDisconnected = [this] { lost = true; };
    }
};

}  // namespace

TEST(SessionTest, HostDropsAPeerThatNeverSaysHelloAndWaitsForAnother)
{
    // The session reads this variable as its clock, so waiting in PumpUntil costs it no time and
    // the time-out falls exactly where the test puts it. It is set before HostLan so that every
    // time stamp comes from the same clock.
    uint64_t now = 1000;
    Side host;
    host.S().clockMs = [&] { return now; };
    ASSERT_TRUE(host.S().HostLan(0));
    SilentPeer silent;
    ASSERT_TRUE(silent.t.Connect("127.0.0.1", PortOf(host.S().transport)));
    ASSERT_TRUE(PumpUntil([&] { silent.t.Poll(), host.S().Poll(); },
                          [&] { return silent.connected && host.State() == NetSessionState::Handshaking; }));

    // Just before the time-out nothing happens; at it the peer is dropped and told so.
    now += NetSession::kHelloTimeoutMs - 1;
    host.S().Poll();
    EXPECT_EQ(host.State(), NetSessionState::Handshaking);
    now += 1;
    testing::internal::CaptureStderr();
    host.S().Poll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.State(), NetSessionState::Waiting);
    EXPECT_NE(err.find("no hello from the peer"), std::string::npos) << err;
    EXPECT_FALSE(host.S().Connected());
    // The host is polled along with the peer, since the notice of the disconnect is sent and
    // acknowledged by its polls.
    EXPECT_TRUE(PumpUntil([&] { silent.t.Poll(), host.S().Poll(); }, [&] { return silent.lost; }));

    // A real player who joins next gets the match.
    Side client;
    ASSERT_TRUE(client.S().JoinLan("127.0.0.1", PortOf(host.S().transport)));
    ASSERT_TRUE(PumpBoth(host, client, [&] {
        return host.State() == NetSessionState::InGame && client.State() == NetSessionState::InGame;
    }));
    EXPECT_EQ(host.Ctrl().game.worms[1]->settings->name, client.settings->worms[2]->name);
}

TEST(SessionTest, HostWaitsAgainWhenThePeerLeavesDuringTheHandshake)
{
    Side host;
    ASSERT_TRUE(host.S().HostLan(0));
    {
        SilentPeer silent;
        ASSERT_TRUE(silent.t.Connect("127.0.0.1", PortOf(host.S().transport)));
        ASSERT_TRUE(PumpUntil([&] { silent.t.Poll(), host.S().Poll(); },
                              [&] { return host.State() == NetSessionState::Handshaking; }));
        silent.t.Disconnect();
    }
    EXPECT_TRUE(
        PumpUntil([&] { host.S().Poll(); }, [&] { return host.State() == NetSessionState::Waiting; }));
    // The state alone would not prove that another player can join: the transport must still be
    // listening as well.
    EXPECT_EQ(host.S().transport.GetState(), NetTransportState::Listening);
    host.S().Poll();
    EXPECT_EQ(host.State(), NetSessionState::Waiting);
}

TEST(SessionTest, ClientGivesUpOnAnAddressWithoutHostAndOnAHostThatNeverAnswers)
{
    // Nobody hosts: the port belongs to a socket that reads nothing.
    {
        uint64_t now = 1000;
        // The address is zeroed, so binding picks a free port, and the second call reads which
        // one. Holding the port open keeps other programs from answering on it, and as nobody
        // reads the socket, the client's attempts stay unanswered.
        ENetSocket mute = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        ASSERT_EQ(enet_socket_bind(mute, &a), 0);
        enet_socket_get_address(mute, &a);
        Side client;
        client.S().clockMs = [&] { return now; };
        ASSERT_TRUE(client.S().JoinLan("127.0.0.1", a.port));
        client.S().Poll();
        // One millisecond before the limit the client still waits; with the next one it gives up.
        // No real time has to pass for that.
        now += NetSession::kConnectTimeoutMs - 1;
        client.S().Poll();
        EXPECT_EQ(client.State(), NetSessionState::Waiting);
        now += 1;
        client.S().Poll();
        EXPECT_EQ(client.State(), NetSessionState::Failed);
        EXPECT_EQ(client.S().failureText, "COULD NOT CONNECT TO THE HOST");
        enet_socket_destroy(mute);
    }
    // A host that accepts the connection and says nothing.
    {
        uint64_t now = 1000;
        SilentPeer silent;
        ASSERT_TRUE(silent.t.Listen(0));
        Side client;
        client.S().clockMs = [&] { return now; };
        ASSERT_TRUE(client.S().JoinLan("127.0.0.1", PortOf(silent.t)));
        ASSERT_TRUE(PumpUntil([&] { silent.t.Poll(), client.S().Poll(); },
                              [&] { return client.State() == NetSessionState::Handshaking; }));
        // The connection exists, so the time-out for the Hello applies and not the one for
        // connecting, and the failure text differs accordingly.
        now += NetSession::kHelloTimeoutMs;
        client.S().Poll();
        EXPECT_EQ(client.State(), NetSessionState::Failed);
        EXPECT_EQ(client.S().failureText, "THE HOST DID NOT ANSWER");
        EXPECT_TRUE(PumpUntil([&] { silent.t.Poll(); }, [&] { return silent.lost; }));
    }
}

TEST(SessionTest, LeavingAMatchForTheLobbyEndsItForAPeerStillInIt)
{
    LoopbackMatch m;
    ASSERT_TRUE(m.Connect());
    // Finishing sends the end notice to the peer, whose controller is still running and must hear
    // of it exactly once.
    m.host.S().FinishMatch();
    ASSERT_TRUE(PumpBoth(m.host, m.client, [&] { return m.client.Ctrl().peerEndMatches == 1; }));
    // The client follows into the lobby; its own notice reaches a host without a match.
    m.client.S().FinishMatch();
    // The client's notice needs time to arrive before its lack of effect can be checked.
    PumpBoth(
        m.host, m.client, [] { return false; }, 100);
    EXPECT_EQ(m.host.Ctrl().peerEndMatches, 0);
    EXPECT_EQ(m.host.State(), NetSessionState::BetweenMatches);
    EXPECT_EQ(m.client.State(), NetSessionState::BetweenMatches);
}
