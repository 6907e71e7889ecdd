// Two sessions over loopback with the program's own rollback controllers: the whole road from
// the handshake through the weapon selection into the match, with both sides agreeing on every
// checksum, then the end of the match and a rematch.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "control/ReplayFile.h"
#include "control/ReplayRecorder.h"
#include "io/Compress.h"
#include "game/Worm.h"
#include "net/NetSession.h"
#include "net/RollbackController.h"
#include "tc/Common.h"
#include "tests/game/GameTestCommon.h"
#include "tests/net/NetTestSupport.h"

namespace {

using nettest::BundledCommon;
using nettest::kTcDir;

struct Side {
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<NetSession> session;
    std::unique_ptr<NetMatchController> controller;

    Side()
    {
        settings->tc = "quarndell";
        settings->recordReplays = false;
        settings->inputDelay = 2;
        settings->lives = 99;
        settings->worms[2]->name = "Netty";
        session = std::make_unique<NetSession>(BundledCommon(), settings, NodeFromNativePath(kTcDir));
    }
    RollbackController& C() { return static_cast<RollbackController&>(*controller); }
};

uint16_t PortOf(const NetTransport& t) { return t.GetHost() ? t.GetHost()->address.port : 0; }

struct SessionPair : ::testing::Test {
    ControllerHost neutral;
    Side side[2];

    void SetUp() override { SetControllerHost(&neutral); }
    void TearDown() override { SetControllerHost(nullptr); }

    bool Pump(const std::function<bool()>& done, int ms = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            for (Side& s : side)
                if (s.session)
                    s.session->Poll();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    bool StartMatch()
    {
        if (!Pump([&] {
                return side[0].session->state == NetSessionState::InGame &&
                       side[1].session->state == NetSessionState::InGame;
            }))
            return false;
        for (Side& s : side) {
            s.controller = s.session->TakeController();
            if (!dynamic_cast<RollbackController*>(s.controller.get()))
                return false;
            s.controller->Focus();
        }
        return true;
    }

    // Plays ticks on both sides (Up to "Done" and Fire in the selection, scripted controls in
    // the match) until both have confirmed `frame` of the match.
    bool PlayUntilConfirmed(int frame, int ms = 60000)
    {
        return Pump(
            [&] {
                bool done = true;
                for (int i = 0; i < 2; ++i) {
                    RollbackController& c = side[i].C();
                    int f = c.currentFrame + c.inputDelay;
                    uint32_t bits = 0;
                    if (c.state == ControllerStateWeaponSelection)
                        bits = (f % 40 >= 10 && f % 40 < 12)   ? 1u << Worm::Up
                               : (f % 40 >= 20 && f % 40 < 22) ? 1u << Worm::FireKey
                                                               : 0u;
                    else
                        bits = gametest::ScriptedControls(f, c.localIndex);
                    c.localControls = bits;
                    c.Process();
                    done = done && c.gameStarted && c.queue.lastConfirmedFrame >= frame;
                }
                return done;
            },
            ms);
    }
};

TEST_F(SessionPair, MatchOverLoopbackStaysInStepAndRematches)
{
    ASSERT_TRUE(side[0].session->HostLan(0));
    ASSERT_TRUE(side[1].session->JoinLan("127.0.0.1", PortOf(side[0].session->transport)));
    ASSERT_TRUE(StartMatch());
    EXPECT_EQ(side[0].C().localIndex, 0);
    EXPECT_EQ(side[1].C().localIndex, 1);
    EXPECT_EQ(side[0].C().inputDelay, 2);
    // The client plays on the host's level.
    EXPECT_EQ(side[0].C().game.level.data, side[1].C().game.level.data);

    ASSERT_TRUE(PlayUntilConfirmed(400));
    for (Side& s : side)
        EXPECT_FALSE(s.session->desyncDetected) << "desync at frame " << s.session->desyncFrame;
    // Both live games agree on the last frame of the checksum cadence that both have confirmed.
    // The rings of snapshots are shorter than the cadence, so play on until they both hold one.
    RollbackSlot* a = nullptr;
    RollbackSlot* b = nullptr;
    auto bothHoldAChecksum = [&] {
        const int common =
            std::min(side[0].C().queue.lastConfirmedFrame, side[1].C().queue.lastConfirmedFrame);
        for (int f = common; f >= 0; --f) {
            a = side[0].C().ring.Available(f);
            b = side[1].C().ring.Available(f);
            if (!a || !b)
                break;
            if (a->hasChecksum && b->hasChecksum)
                return true;
        }
        a = b = nullptr;
        return false;
    };
    for (int frame = 401; !bothHoldAChecksum() && frame < 500; ++frame)
        ASSERT_TRUE(PlayUntilConfirmed(frame));
    ASSERT_TRUE(a && b) << "no confirmed frame with a checksum on both sides";
    EXPECT_EQ(a->checksum, b->checksum);
    // The client's worm carries the client's name on both sides.
    EXPECT_EQ(side[0].C().game.worms[1]->settings->name, "Netty");
    EXPECT_EQ(side[1].C().game.worms[1]->settings->name, "Netty");

    // End of match, then both ready: a new controller each, in the selection two epochs on.
    for (Side& s : side)
        s.session->FinishMatch();
    side[1].session->ToggleReady();
    ASSERT_TRUE(Pump([&] { return side[0].session->remoteReady != 0; }));
    side[0].session->ToggleReady();
    ASSERT_TRUE(StartMatch());
    for (Side& s : side)
        EXPECT_EQ(s.C().epoch, 2);
    ASSERT_TRUE(PlayUntilConfirmed(50));
    for (Side& s : side)
        EXPECT_FALSE(s.session->desyncDetected);
}

// A peer that stops confirming while the link stays up: after a second the game says that it
// waits, after fifteen the match ends as if the peer had left, on both sides. Pauses never count.
// Both sessions on a clock of the test's own, in a match that has confirmed some frames.
struct StallPair : SessionPair {
    uint64_t now = 1000;

    bool StartOnTheTestsClock()
    {
        for (Side& s : side)
            s.session->clockMs = [this] { return now; };
        return side[0].session->HostLan(0) &&
               side[1].session->JoinLan("127.0.0.1", PortOf(side[0].session->transport)) && StartMatch() &&
               PlayUntilConfirmed(20);
    }
    // The client's program stops ticking its match; its session still answers the link.
    void HostOnly(int ms)
    {
        Pump(
            [&] {
                side[0].C().Process();
                return side[0].session->state == NetSessionState::PeerDisconnected;
            },
            ms);
    }
};

TEST_F(StallPair, StalledMatchShowsTheWaitAndEndsAfterFifteenSeconds)
{
    ASSERT_TRUE(StartOnTheTestsClock());
    RollbackController& host = side[0].C();
    auto hostOnly = [&](int ms) { HostOnly(ms); };
    hostOnly(100);
    const int stuckAt = host.queue.lastConfirmedFrame;
    now += 999;
    hostOnly(20);
    EXPECT_FALSE(host.waitingForPeer);
    now += 1;
    hostOnly(20);
    EXPECT_TRUE(host.waitingForPeer);
    EXPECT_EQ(host.queue.lastConfirmedFrame, stuckAt);
    EXPECT_EQ(side[0].session->state, NetSessionState::InGame);

    // Paused by the peer: no waiting notice and no time-out, however long.
    host.pausedByPeer = true;
    side[1].C().paused = true;
    now += 60000;
    hostOnly(20);
    EXPECT_FALSE(host.waitingForPeer);
    EXPECT_EQ(side[0].session->state, NetSessionState::InGame);
    host.pausedByPeer = false;
    side[1].C().paused = false;

    hostOnly(20);
    now += 14999;
    hostOnly(20);
    EXPECT_EQ(side[0].session->state, NetSessionState::InGame);
    EXPECT_TRUE(host.waitingForPeer);
    now += 1;
    testing::internal::CaptureStderr();
    hostOnly(20);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(side[0].session->state, NetSessionState::PeerDisconnected);
    EXPECT_NE(err.find("ending the match"), std::string::npos) << err;
    EXPECT_FALSE(host.IsRunning());
    EXPECT_TRUE(host.ending);
    // The other side learns of it through the link.
    EXPECT_TRUE(Pump([&] { return side[1].session->state == NetSessionState::PeerDisconnected; }));
}

// The peer leaves while it is waited for: the match ends and no screen that still draws it
// (the menu over an ended match) shows the wait any more.
TEST_F(StallPair, APeerLostWhileWaitedForLeavesNoWaitOnScreen)
{
    ASSERT_TRUE(StartOnTheTestsClock());
    RollbackController& host = side[0].C();
    auto hostOnly = [&](int ms) { HostOnly(ms); };
    hostOnly(100);
    now += 5000;
    hostOnly(20);
    ASSERT_TRUE(host.waitingForPeer);
    side[1].session.reset();
    hostOnly(3000);
    EXPECT_EQ(side[0].session->state, NetSessionState::PeerDisconnected);
    EXPECT_FALSE(host.waitingForPeer);
    EXPECT_FALSE(host.IsRunning());
}

// Writes replay files into a folder of its own.
struct RecordingHost : ControllerHost {
    FsNode root;
    std::unique_ptr<ReplayRecorder> StartReplayRecording(const std::string& name, Game& game) override
    {
        return MakeReplayRecorder(root, name, game);
    }
};

// A match that ends because the peer left has a finished replay file at once.
TEST_F(SessionPair, ReplayOfAMatchEndedByADisconnectIsFinished)
{
    char pattern[] = "/tmp/tovak-net-replay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    RecordingHost recording;
    recording.root = NodeFromNativePath(dir);
    SetControllerHost(&recording);
    for (Side& s : side)
        s.settings->recordReplays = true;
    ASSERT_TRUE(side[0].session->HostLan(0));
    ASSERT_TRUE(side[1].session->JoinLan("127.0.0.1", PortOf(side[0].session->transport)));
    ASSERT_TRUE(StartMatch());
    ASSERT_TRUE(PlayUntilConfirmed(60));
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/Replays"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The decompressed file so far ends with the end byte once the recording is finished.
    auto finished = [&](const std::string& name) {
        FILE* f = std::fopen((dir + "/Replays/" + name).c_str(), "rb");
        if (!f)
            return false;
        io::InflateReader inflater(std::make_unique<io::FileReader>(f, true));
        const std::string bytes = io::ReadWholeStream(inflater);
        return !bytes.empty() && uint8_t(bytes.back()) == kReplayEnd;
    };
    ASSERT_EQ(listing().size(), 2u);  // both sides record, into the files themselves
    for (const std::string& n : listing())
        EXPECT_EQ(n.substr(n.size() - 4), ".trp") << n;

    side[1].session->Disconnect();  // the client's program goes away
    side[1].controller.reset();
    ASSERT_TRUE(Pump([&] { return side[0].session->state == NetSessionState::PeerDisconnected; }));
    // The host's controller is still held by its screen, which has not run since.
    ASSERT_TRUE(side[0].controller);
    const std::vector<std::string> names = listing();
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& n : names) {
        EXPECT_EQ(n.substr(n.size() - 4), ".trp") << n;
        EXPECT_TRUE(finished(n)) << n;
    }
    side[0].controller.reset();
    SetControllerHost(&neutral);
    std::filesystem::remove_all(dir);
}

struct WormCase {
    const char* name;
    std::function<void(Settings& host, Settings& client)> apply;
};

class WormSettingsPair : public SessionPair, public ::testing::WithParamInterface<WormCase> {};

// Each worm is what its owner's side sent, whatever the other side holds in its own slot for it:
// both sides agree from the first checksum on.
TEST_P(WormSettingsPair, DifferingWormSettingsStillAgreeFromFrameZero)
{
    GetParam().apply(*side[0].settings, *side[1].settings);
    const int hostHealth = side[0].settings->worms[2]->health;
    const int clientHealth = side[1].settings->worms[2]->health;
    ASSERT_TRUE(side[0].session->HostLan(0));
    ASSERT_TRUE(side[1].session->JoinLan("127.0.0.1", PortOf(side[0].session->transport)));
    ASSERT_TRUE(StartMatch());
    std::map<std::pair<uint8_t, int32_t>, uint32_t> sums[2];
    for (int i = 0; i < 2; ++i) {
        auto send = side[i].C().onChecksum;
        side[i].C().onChecksum = [send, &sum = sums[i]](uint8_t e, int32_t f, uint32_t v) {
            sum[{e, f}] = v;
            send(e, f, v);
        };
    }
    ASSERT_TRUE(PlayUntilConfirmed(40));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(side[i].session->desyncDetected)
            << "side " << i << " frame " << side[i].session->desyncFrame;
        const Game& g = side[i].C().game;
        EXPECT_EQ(g.worms[0]->MaxHealth(), std::max(1, hostHealth)) << "side " << i;
        EXPECT_EQ(g.worms[1]->MaxHealth(), std::max(1, clientHealth)) << "side " << i;
        EXPECT_EQ(g.worms[0]->settings->weapons, side[0].settings->worms[2]->weapons) << "side " << i;
        EXPECT_EQ(g.worms[1]->settings->weapons, side[1].settings->worms[2]->weapons) << "side " << i;
    }
    for (int f : {0, 16, 32}) {
        auto a = sums[0].find({uint8_t(1), f});
        auto b = sums[1].find({uint8_t(1), f});
        ASSERT_TRUE(a != sums[0].end() && b != sums[1].end()) << "frame " << f;
        EXPECT_EQ(a->second, b->second) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WormSettingsPair,
    ::testing::Values(WormCase{"HostHealth", [](Settings& h, Settings&) { h.worms[2]->health = 50; }},
                      WormCase{"ClientHealth", [](Settings&, Settings& c) { c.worms[2]->health = 30; }},
                      WormCase{"BothHealthAndTheLocalSlots",
                               [](Settings& h, Settings& c) {
                                   h.worms[2]->health = 170;
                                   c.worms[2]->health = 5;
                                   h.worms[1]->health = 999;  // the host's own slot for the client's worm
                                   c.worms[0]->health = 1;    // the client's own slot for the host's worm
                               }},
                      WormCase{"Weapons",
                               [](Settings& h, Settings& c) {
                                   h.worms[2]->weapons = {3, 3, 4, 4, 5};
                                   c.worms[2]->weapons = {6, 7, 8, 9, 10};
                                   h.worms[1]->weapons = {1, 1, 1, 1, 1};
                                   c.worms[0]->weapons = {2, 2, 2, 2, 2};
                               }},
                      WormCase{"Controllers",
                               [](Settings& h, Settings& c) {
                                   h.worms[1]->controller =
                                       2;  // a bot in the local slot never plays the peer
                                   c.worms[0]->controller = 1;
                                   c.worms[2]->controller = 1;
                               }},
                      WormCase{"ColoursAndNames",
                               [](Settings& h, Settings& c) {
                                   h.worms[2]->color = 3;
                                   h.worms[2]->rgb = {10, 200, 30};
                                   c.worms[0]->rgb = {1, 2, 3};
                                   c.worms[2]->name = "Other";
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
