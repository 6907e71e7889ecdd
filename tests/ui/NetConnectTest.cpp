// The LAN and online connect screens, driven headless: synthetic key events, a session on
// loopback, fake signaling and STUN servers, and the pixels of the screen.
// A front end for the connect screens: the bundled TC (its font) with a palette whose red
// channel is the colour index, a 320x200 screen, and key events that set the key state as the
// program's front end does.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "platform/Events.h"
#include "platform/InputKeys.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "fs/FileSystem.h"
#include "net/IceAgent.h"
#include "net/NetMessages.h"
#include "net/NetSession.h"
#include "net/Transport.h"
#include "tc/Common.h"
#include "ui/AppState.h"
#include "sound/DefaultSoundPlayer.h"
#include "ui/GamePlayState.h"
#include "ui/ModalBox.h"
#include "ui/NetConnectState.h"
#include "ui/OnlineConnectState.h"

namespace {

// Scancodes as events carry them, not the key numbers used by the front end's key state;
// KeyFrontEnd converts between the two.
enum : int { kScanEnter = 40, kScanEscape = 41 };

// Key releases are ignored, so a pressed key stays set until the program itself clears it. That
// lets a test see whether a screen cleans up its keys on the way out.
struct KeyFrontEnd : FrontEnd {
    void ProcessEvent(const platform::Event& event, Controller*) override
    {
        if (event.type == platform::EventType::KeyDown)
            SetKey(static_cast<std::uint32_t>(ScancodeToKey(event.scancode)), true);
    }
};

// The TC is read from disk once per process and each caller gets its own copy, so a test can
// change palettes without affecting the next. Both palettes hold the index in red but differ in
// green and blue, which shows which of them a screen has loaded.
inline std::shared_ptr<Common> LoadBundledTc()
{
    static std::shared_ptr<const Common> loaded = [] {
        auto c = std::make_shared<Common>();
        LoadTc(*c, NodeFromNativePath(std::string(TOVAK_DATA_DIR) + "/TC/quarndell"));
        return c;
    }();
    auto copy = std::make_shared<Common>(*loaded);
    for (int i = 0; i < 256; ++i) {
        copy->classicPalette[i] = {static_cast<std::uint8_t>(i), 1, 2, 0};
        copy->modernPalette[i] = {static_cast<std::uint8_t>(i), 3, 4, 0};
    }
    return copy;
}

// There is no x, since the connect screens centre their lines on 160. The colour is a palette
// index.
struct Line {
    std::string text;
    int y;
    int colour;
};

// All setup is in the constructor and none in SetUp, so the fixture also works as a plain object.
// The match tests build two of them in one process that way.
struct ConnectFixture : ::testing::Test {
    KeyFrontEnd fe;
    ScreenSurface screen;

    ConnectFixture()
    {
        fe.readRoot = NodeFromNativePath(TOVAK_DATA_DIR);
        fe.writeRoot = fe.readRoot;
        fe.common = LoadBundledTc();
        fe.settings = std::make_shared<Settings>();
        screen.Resize(320, 200);
        // Needs fe.common with the test palettes already in place, as the screen takes its
        // palettes from it.
        screen.LoadPalettes(*fe.common);
        fe.screen320 = &screen;
    }

    // Pushing already starts a connect screen: when this returns, fe.netSession is set or a notice
    // is pending. Hooks and server addresses therefore have to be set on the state before the
    // push.
    template <class State> State& Push(std::unique_ptr<State> state)
    {
        State& s = *state;
        fe.PushState(std::move(state));
        return s;
    }

    // Hands the press to the top screen only, and does nothing on an empty stack. The tests see
    // its effect at the next Step.
    void Press(int scancode)
    {
        if (AppState* top = fe.Top())
            top->OnEvent(platform::MakeKeyEvent(true, scancode));
    }

    // Runs the top screen once as the loop does: Update (popped on false), then the queued
    // replacement.
    bool Step()
    {
        AppState* top = fe.Top();
        if (!top)
            return false;
        bool stays = top->Update();
        // A queued replacement takes the old screen's place even when Update asked to stay, so the
        // result can be true although the top has changed. References to the old screen are dead
        // after this pop.
        if (!stays || fe.pendingState)
            fe.stack.pop_back();
        if (fe.pendingState) {
            // Moved out first, so that pendingState is already empty if the pushed state queues a
            // successor of its own.
            auto next = std::move(fe.pendingState);
            fe.PushState(std::move(next));
        }
        return stays;
    }

    // The screen as the lines would draw it: colour 0 elsewhere, each line centred on x 160.
    Bitmap Expected(const std::vector<Line>& lines)
    {
        Bitmap b;
        b.Allocate(320, 200);
        // Both bitmaps use the screen's current palette, so a comparison checks colour indices and
        // layout. Whether the right palette was loaded needs a check of its own.
        b.colours = screen.palette32;
        b.Clear(0);
        Font font(*fe.common);
        for (const Line& l : lines)
            font.DrawTextCentered(b, l.text, 160, l.y, l.colour);
        return b;
    }

    // Compares all 320 x 200 pixels, so anything drawn beyond the given lines fails as well. The
    // report names the first differing pixel and the index found there.
    void ExpectScreen(const std::vector<Line>& lines)
    {
        Bitmap want = Expected(lines);
        int wrong = 0, firstX = -1, firstY = -1;
        // The counter is raised last in the condition, so only mismatches count and only the first
        // stores its position. Differences at (5, 60) and (6, 60) leave wrong at 2 and the
        // position at 5,60.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (want.At(x, y) != screen.bitmap.At(x, y) && wrong++ == 0)
                    firstX = x, firstY = y;
        EXPECT_EQ(wrong, 0) << "first difference at " << firstX << "," << firstY << ": index "
                            << ((screen.bitmap.At(firstX < 0 ? 0 : firstX, firstY < 0 ? 0 : firstY) >> 16) &
                                0xFF);
    }
};

// A UDP socket on 127.0.0.1 with a system-chosen port.
struct LoopbackSocket {
    LoopbackSocket()
    {
        enet_initialize();
        socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        // The port stays 0, which lets the system choose one at the bind. The address is read back
        // afterwards to learn which.
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        enet_socket_bind(socket, &a);
        enet_socket_get_address(socket, &address);
    }
    ~LoopbackSocket() { enet_socket_destroy(socket); }
    ENetSocket socket;
    ENetAddress address{};
};

// The number is copied out before the socket closes, so on return the port is free again but not
// reserved.
std::uint16_t FreePort()
{
    LoopbackSocket s;
    return s.address.port;
}

// Answers every STUN Binding request with a mapped address (XOR form).
struct FakeStun {
    FakeStun(const std::uint8_t (&ip)[4], std::uint16_t mappedPort)
    {
        // The address is copied into the lambda because the ip reference may end before the thread
        // does. The thread starts in the constructor's body, when the socket and the stop flag
        // already exist.
        thread = std::thread([this, a = std::array<std::uint8_t, 4>{ip[0], ip[1], ip[2], ip[3]}, mappedPort] {
            while (!stop) {
                enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
                // Waits at most 10 ms at a time, so that the loop notices stop soon even when no
                // request comes.
                if (enet_socket_wait(sock.socket, &wait, 10) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE))
                    continue;
                std::uint8_t d[64];
                ENetBuffer b{d, sizeof d};
                ENetAddress from{};
                // A Binding request without attributes is just the 20-byte STUN header. Datagrams
                // of another size get no answer.
                if (enet_socket_receive(sock.socket, &from, &b, 1) != 20)
                    continue;
                std::uint8_t r[32];
                // Copying the request's header keeps its magic cookie and transaction id, by which
                // the asker matches the answer. Only type and length are then replaced: 0x0101 is
                // a Binding success, with 12 bytes of attributes following.
                std::memcpy(r, d, 20);
                r[0] = 0x01, r[1] = 0x01, r[2] = 0, r[3] = 12;
                // XOR-MAPPED-ADDRESS with 8 bytes of value, family 1 for IPv4. Port and address
                // are XORed with the magic cookie 0x2112A442, so a mapped port of 0 travels as
                // 0x2112 and a first address byte of 203 (0xCB) as 0xEA.
                std::uint8_t attr[12] = {0x00,
                                         0x20,
                                         0,
                                         8,
                                         0,
                                         1,
                                         static_cast<std::uint8_t>((mappedPort >> 8) ^ 0x21),
                                         static_cast<std::uint8_t>((mappedPort & 0xFF) ^ 0x12),
                                         static_cast<std::uint8_t>(a[0] ^ 0x21),
                                         static_cast<std::uint8_t>(a[1] ^ 0x12),
                                         static_cast<std::uint8_t>(a[2] ^ 0xA4),
                                         static_cast<std::uint8_t>(a[3] ^ 0x42)};
                std::memcpy(r + 20, attr, 12);
                ENetBuffer out{r, sizeof r};
                enet_socket_send(sock.socket, &from, &out, 1);
            }
        });
    }
    ~FakeStun()
    {
        // The flag must be set before the join, or the join would never return. The join in turn
        // must end before the socket is destroyed, since the thread still reads from it.
        stop = true;
        thread.join();
    }
    LoopbackSocket sock;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Builds a host screen, role 0, that does not depend on the machine's network: the address list
// comes from the test and both STUN servers are emptied.
std::unique_ptr<NetConnectState> LanHost(std::uint16_t port, std::vector<LocalAddress> addresses)
{
    auto s = std::make_unique<NetConnectState>(0, std::string(), port);
    s->listAddresses = [addresses] { return addresses; };
    s->stunIpv4Server.clear();  // no probe unless a test sets one
    s->stunIpv6Server.clear();
    return s;
}

// A LAN host screen on a free port. The port is found by binding and releasing it; a parallel
// test may take it before the screen binds it again, and then another port is tried.
NetConnectState& HostOnFreePort(ConnectFixture& f, std::uint16_t& port,
                                std::vector<LocalAddress> addresses = {},
                                const std::function<void(NetConnectState&)>& prepare = {})
{
    // After the tenth attempt the screen is returned even without a session, so callers should
    // assert fe.netSession before they use it. The port parameter holds the port of the last
    // attempt.
    for (int attempt = 0;; ++attempt) {
        port = FreePort();
        auto state = LanHost(port, addresses);
        // Runs before the push, because the screen starts its session and its address probe while
        // being pushed. It runs again for each new attempt.
        if (prepare)
            prepare(*state);
        NetConnectState& s = f.Push(std::move(state));
        if (f.fe.netSession || attempt == 9)
            return s;
        // Removes the failed screen and its notice, so that the next attempt starts from a clean
        // front end and no error box turns up later.
        f.fe.stack.pop_back();
        f.fe.pendingNotice.clear();
    }
}

using LanConnectTest = ConnectFixture;

// The host's waiting screen with two addresses under "CONNECT USING:", the second in its own colour.
std::vector<Line> HostingWithTwoAddresses(const std::string& port, const std::string& first,
                                          const std::string& second, int secondColour)
{
    return {{"HOSTING ON PORT " + port, 60, 50}, {"WAITING FOR PEER...", 72, 7},
            {"CONNECT USING:", 90, 6},           {first, 100, 7},
            {second, 110, secondColour},         {"PRESS ESC TO CANCEL", 126, 6}};
}

TEST_F(LanConnectTest, ReceivedTcBecomesTheProgramsCommonWithItsPalettesAndSounds)
{
    ScreenSurface big;
    big.Resize(640, 400);
    fe.screen640 = &big;
    auto player = std::make_shared<DefaultSoundPlayer>(fe.common);
    fe.soundPlayer = player;
    auto received = LoadBundledTc();
    // The reversed palette differs from the one the fixture loaded, so the comparisons below can
    // succeed only if the received palette reached both screens.
    for (int i = 0; i < 256; ++i)
        received->classicPalette[i] = {static_cast<std::uint8_t>(255 - i), 9, 9, 0};
    InstallNetCommon(fe, received);
    // Compares pointers, not contents: the front end and the sound player must refer to the
    // received object itself, not to an equal one.
    EXPECT_EQ(fe.common, received);
    EXPECT_EQ(screen.classicPalette, received->classicPalette);
    EXPECT_EQ(big.classicPalette, received->classicPalette);
    EXPECT_EQ(player->GetCommon(), received.get());
}

// Network play is IPv4 only, so an IPv6 address of the host is not offered.
TEST_F(LanConnectTest, HostListsItsIpv4AddressesWithThePort)
{
    std::uint16_t port;
    NetConnectState& s =
        HostOnFreePort(*this, port, {{"192.0.2.10", false}, {"2001:db8::5", true}, {"198.51.100.7", false}});
    ASSERT_TRUE(fe.netSession);
    EXPECT_EQ(fe.netSession->state, NetSessionState::Waiting);
    EXPECT_TRUE(Step());
    s.Draw();
    std::string p = std::to_string(port);
    ExpectScreen(HostingWithTwoAddresses(p, "192.0.2.10:" + p, "198.51.100.7:" + p, 7));
}

TEST_F(LanConnectTest, HostWithOnlyLoopbackAndLinkLocalShowsNoList)
{
    std::vector<InterfaceAddress> system(2);
    system[0].up = true;
    system[0].loopback = true;
    system[0].bytes[0] = 127, system[0].bytes[3] = 1;
    system[1].up = true;
    system[1].ipv6 = true;
    system[1].bytes[0] = 0xFE, system[1].bytes[1] = 0x80, system[1].bytes[15] = 1;
    std::vector<LocalAddress> shown = SelectLocalAddresses(system);
    EXPECT_TRUE(shown.empty());

    std::uint16_t port;
    NetConnectState& s = HostOnFreePort(*this, port, shown);
    Step();
    s.Draw();
    // Without a list the cancel line moves up to y 90, where the heading of the list would be.
    ExpectScreen({{"HOSTING ON PORT " + std::to_string(port), 60, 50},
                  {"WAITING FOR PEER...", 72, 7},
                  {"PRESS ESC TO CANCEL", 90, 6}});
}

TEST(LocalAddressTest, UpNonLoopbackAddressesInOrderWithoutLinkLocal)
{
    auto v4 = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, bool up = true,
                 bool loop = false) {
        InterfaceAddress i;
        i.up = up, i.loopback = loop;
        i.bytes[0] = a, i.bytes[1] = b, i.bytes[2] = c, i.bytes[3] = d;
        return i;
    };
    auto v6 = [](std::uint8_t first, std::uint8_t second, std::uint8_t last) {
        InterfaceAddress i;
        i.up = true, i.ipv6 = true;
        i.bytes[0] = first, i.bytes[1] = second, i.bytes[15] = last;
        return i;
    };
    std::vector<LocalAddress> got =
        SelectLocalAddresses({v4(10, 1, 2, 3), v4(127, 0, 0, 1, true, true), v4(172, 16, 0, 9, false),
                              v6(0xFE, 0xBF, 1), v6(0xFE, 0xC0, 2), v6(0x20, 0x01, 3), v4(192, 168, 1, 20)});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].text, "10.1.2.3");
    EXPECT_FALSE(got[0].isIpv6);
    EXPECT_EQ(got[1].text, "fec0::2");  // fec0::/10 is not link-local
    EXPECT_EQ(got[2].text, "2001::3");
    EXPECT_TRUE(got[2].isIpv6);
    EXPECT_EQ(got[3].text, "192.168.1.20");
}

TEST_F(LanConnectTest, ExternalAddressAppearsOnceTheProbeIsDoneAndPortZeroShowsTheListeningPort)
{
    const std::uint8_t ip[4] = {203, 0, 113, 5};
    // The fake server reports mapped port 0. The screen then has to show the port it listens on
    // beside the external address.
    FakeStun stun(ip, 0);
    std::uint16_t port;
    NetConnectState& s = HostOnFreePort(*this, port, {{"192.0.2.10", false}}, [&](NetConnectState& state) {
        state.stunIpv4Server = "127.0.0.1";
        state.stunPort = stun.sock.address.port;
    });
    ASSERT_TRUE(s.stun);
    // The probe runs beside the screen's own loop, so the test waits for it without stepping. The
    // Step that follows can then pick up the finished result.
    while (!s.stun->done)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(Step());
    s.Draw();
    std::string p = std::to_string(port);
    ExpectScreen(HostingWithTwoAddresses(p, "192.0.2.10:" + p, "203.0.113.5:" + p + " (EXTERNAL)", 45));
}

TEST_F(LanConnectTest, EscWhileWaitingEndsTheSessionAtOnce)
{
    std::uint16_t port;
    HostOnFreePort(*this, port);
    ASSERT_TRUE(fe.netSession);
    Step();
    Press(kScanEscape);
    EXPECT_FALSE(Step());
    EXPECT_FALSE(fe.netSession);
    EXPECT_TRUE(fe.stack.empty());
    // The key state must be cleared on leaving, or the screen underneath would take the same Esc
    // as its own.
    EXPECT_FALSE(fe.KeyLatched(kEscapeKey));
}

TEST_F(LanConnectTest, PortInUseShowsFailedToStartNetwork)
{
    // This socket holds its port for the whole attempt, so the screen's bind must fail. The screen
    // is pushed directly because HostOnFreePort would move on to another port.
    ENetSocket any = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress a{};
    ASSERT_EQ(enet_socket_bind(any, &a), 0);
    enet_socket_get_address(any, &a);
    Push(LanHost(a.port, {}));
    EXPECT_FALSE(fe.netSession);
    // A failed start leaves only a notice behind; the Step below pops the screen and turns the
    // notice into an info box.
    EXPECT_EQ(fe.pendingNotice, "FAILED TO START NETWORK");
    EXPECT_FALSE(Step());
    enet_socket_destroy(any);
    EXPECT_TRUE(fe.pendingNotice.empty());
    ASSERT_EQ(fe.stack.size(), 1u);
    auto* box = dynamic_cast<InfoBoxState*>(fe.Top());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "FAILED TO START NETWORK");
    EXPECT_EQ(box->x, 160);
    EXPECT_EQ(box->y, 100);
    EXPECT_TRUE(box->resetPalette);
}

TEST_F(LanConnectTest, ClientShowsWhereItConnects)
{
    // Nobody listens on this port. The session exists all the same, since connecting goes on in
    // the background and the screen shows its target meanwhile.
    std::uint16_t port = FreePort();
    NetConnectState& s = Push(std::make_unique<NetConnectState>(1, "127.0.0.1", port));
    ASSERT_TRUE(fe.netSession);
    // Changed after the push, so the test also shows that Draw goes by the current setting and not
    // by the one at the start.
    fe.settings->modernColors = true;  // the modern palette is copied in
    s.Draw();
    EXPECT_EQ(screen.palette, fe.common->modernPalette);
    ExpectScreen({{"CONNECTING TO 127.0.0.1:" + std::to_string(port), 60, 50},
                  {"WAITING FOR PEER...", 72, 7},
                  {"PRESS ESC TO CANCEL", 90, 6}});
}

// What ends a join on the screen: a box with the reason, whole on the 320-pixel screen.
struct FailureCase {
    const char* name;
    std::string text;
};

// The assertion on the box leaves only this helper when it fails; the calling test runs on to its
// end.
void ExpectFailureBox(ConnectFixture& f, const std::string& text)
{
    auto* box = dynamic_cast<InfoBoxState*>(f.fe.Top());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, text);
    EXPECT_FALSE(f.fe.netSession);
    int h = 0;
    // The 4 pixels are the box's margin, as it starts two pixels left of its text.
    EXPECT_LE(Font(*f.fe.common).MeasureText(text, &h) + 4, 320);
    box->Draw();
    // The box and its text are drawn across the middle, inside the screen's edges.
    int drawn = 0;
    // The corner pixel stands for the empty background, so every pixel that differs from it
    // belongs to the box or its text.
    for (int y = 90; y < 110; ++y)
        for (int x = 0; x < 320; ++x)
            drawn += f.screen.bitmap.At(x, y) != f.screen.bitmap.At(0, 0);
    EXPECT_GT(drawn, 100);
    // An untouched left column shows that the box does not reach the screen's edge.
    for (int y = 0; y < 200; ++y)
        EXPECT_EQ(f.screen.bitmap.At(0, y), f.screen.bitmap.At(0, 0));
}

TEST_F(LanConnectTest, JoiningWhereNobodyHostsSaysSoAfterTenSeconds)
{
    // The port's socket reads nothing.
    LoopbackSocket mute;
    std::uint64_t now = 5000;
    Push(std::make_unique<NetConnectState>(1, "127.0.0.1", mute.address.port));
    ASSERT_TRUE(fe.netSession);
    // The session is created during the push, so its clock can be replaced only now. From here
    // time moves only when the test changes now.
    fe.netSession->clockMs = [&] { return now; };
    EXPECT_TRUE(Step());
    // One millisecond short of the limit the join is still running; the extra millisecond below
    // reaches the limit exactly and ends it.
    now += NetSession::kConnectTimeoutMs - 1;
    EXPECT_TRUE(Step());
    EXPECT_NE(dynamic_cast<NetConnectState*>(fe.Top()), nullptr);
    now += 1;
    Step();
    ExpectFailureBox(*this, "COULD NOT CONNECT TO THE HOST");
}

TEST_F(LanConnectTest, APeerOfAnotherVersionIsNamedOnScreen)
{
    NetTransport other;
    // Port 0 lets the system choose; the screen is then given the port read back from the
    // transport's host.
    ASSERT_TRUE(other.Listen(0));
    other.onConnected = [&] {
        std::vector<std::uint8_t> hello = NetTransport::EncodeHello(1, 0);
        // Overwrites the version byte of an otherwise ordinary Hello, which is where the 7 in the
        // expected message comes from.
        hello[1] = 7;
        other.SendReliable(hello);
    };
    Push(std::make_unique<NetConnectState>(1, "127.0.0.1", other.GetHost()->address.port));
    testing::internal::CaptureStderr();
    // Everything runs on this one thread, so both ends have to be polled in turn. The loop ends
    // when the connect screen is replaced, or after 2000 rounds if it never is.
    for (int i = 0; i < 2000 && dynamic_cast<NetConnectState*>(fe.Top()); ++i) {
        other.Poll();
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    testing::internal::GetCapturedStderr();
    ExpectFailureBox(*this,
                     "PROTOCOL VERSION MISMATCH: PEER 7, LOCAL " + std::to_string(kNetProtocolVersion));
}

// Host and client screens of two front ends in one process, polled in turn until each hands
// over to the game screen with the match's controller.
TEST(LanConnectMatchTest, HostAndClientReachTheGameScreen)
{
    // Gives the fixture the TestBody that googletest requires, so that it can be built as an
    // ordinary object, once for each side.
    struct Side : ConnectFixture {
        void TestBody() override {}
    };
    Side host, client;
    std::uint16_t port;
    HostOnFreePort(host, port);
    client.Push(std::make_unique<NetConnectState>(1, "127.0.0.1", port));
    ASSERT_TRUE(host.fe.netSession && client.fe.netSession);
    // Each side is stepped only while its connect screen is on top. The side that arrives first
    // rests on its game screen until the other gets there.
    for (int i = 0; i < 2000; ++i) {
        if (dynamic_cast<NetConnectState*>(host.fe.Top()))
            host.Step();
        if (dynamic_cast<NetConnectState*>(client.fe.Top()))
            client.Step();
        if (dynamic_cast<GamePlayState*>(host.fe.Top()) && dynamic_cast<GamePlayState*>(client.fe.Top()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Tells how far a side got: the session state and which parts of the handshake have arrived.
    // It is called only when one of the assertions below fails.
    auto describe = [](ConnectFixture& f) {
        std::string d =
            f.fe.netSession ? "state " + std::to_string(int(f.fe.netSession->state)) : "no session";
        if (f.fe.netSession)
            d += " hello " + std::to_string(f.fe.netSession->HelloReceived()) + " info " +
                 std::to_string(f.fe.netSession->PlayerInfoReceived()) + " settings " +
                 std::to_string(f.fe.netSession->MatchSettingsReady()) + " map " +
                 std::to_string(f.fe.netSession->MapReady()) + " tc " +
                 std::to_string(f.fe.netSession->TcReady());
        return d;
    };
    ASSERT_NE(dynamic_cast<GamePlayState*>(host.fe.Top()), nullptr) << describe(host);
    ASSERT_NE(dynamic_cast<GamePlayState*>(client.fe.Top()), nullptr) << describe(client);
    EXPECT_TRUE(host.fe.controller);
    EXPECT_TRUE(client.fe.controller);
    EXPECT_EQ(host.fe.netSession->state, NetSessionState::InGame);
    EXPECT_EQ(client.fe.netSession->role, 1);
}

// A host whose chosen level does not load says so in a box naming the file and the reason, and
// the client's screen tells that the peer left.
TEST(LanConnectMatchTest, HostWhoseLevelDoesNotLoadShowsWhyAndTheClientIsTold)
{
    struct Side : ConnectFixture {
        void TestBody() override {}
    };
    Side host, client;
    const std::string path = (std::filesystem::path(testing::TempDir()) / "cut.lev").string();
    // Five bytes are far too few for a level, so loading stops with the error that the file ends
    // early.
    std::ofstream(path, std::ios::binary) << "short";
    // Without this the host would generate a level and never open the file.
    host.fe.settings->randomLevel = false;
    host.fe.settings->levelFile = path;
    std::uint16_t port;
    HostOnFreePort(host, port);
    client.Push(std::make_unique<NetConnectState>(1, "127.0.0.1", port));
    ASSERT_TRUE(host.fe.netSession && client.fe.netSession);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2000; ++i) {
        if (dynamic_cast<NetConnectState*>(host.fe.Top()))
            host.Step();
        if (dynamic_cast<NetConnectState*>(client.fe.Top()))
            client.Step();
        // Waits until both sides have left the connect screen, since the client hears of the
        // failure only after the host has closed.
        if (!dynamic_cast<NetConnectState*>(host.fe.Top()) &&
            !dynamic_cast<NetConnectState*>(client.fe.Top()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    testing::internal::GetCapturedStderr();
    const std::string text = "Could not load the level " + path + ": the file ends early";
    for (auto [side, want] : {std::pair<Side*, std::string>{&host, text}, {&client, "PEER DISCONNECTED"}}) {
        auto* box = dynamic_cast<InfoBoxState*>(side->fe.Top());
        ASSERT_NE(box, nullptr) << want;
        EXPECT_EQ(box->text, want);
        EXPECT_FALSE(side->fe.netSession);
        EXPECT_FALSE(side->fe.controller);
        box->Draw();
        int drawn = 0;
        // Looks at a taller band than ExpectFailureBox does, because the message contains a path
        // and may wrap to several lines.
        for (int y = 80; y < 120; ++y)
            for (int x = 0; x < 320; ++x)
                drawn += side->screen.bitmap.At(x, y) != side->screen.bitmap.At(0, 0);
        EXPECT_GT(drawn, 100) << want;
    }
    // The failure must not change the host's choice, for instance by switching to a random level.
    EXPECT_FALSE(host.fe.settings->randomLevel);
    EXPECT_EQ(host.fe.settings->levelFile, path);
}

// A peer that connects and leaves (or never says Hello) leaves the host waiting for a player.
TEST_F(LanConnectTest, PeerLeavingOrSilentDuringTheHandshakeLeavesTheHostWaiting)
{
    std::uint16_t port;
    HostOnFreePort(*this, port);
    std::uint64_t now = 5000;
    // Only the host's session gets the fake clock. The peer is a bare transport that connects but
    // never sends a Hello.
    fe.netSession->clockMs = [&] { return now; };
    // Both rounds use the same host screen, so the second also proves that the host accepts a new
    // peer after losing one.
    for (bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "leaves" : "silent");
        NetTransport peer;
        ASSERT_TRUE(peer.Connect("127.0.0.1", port));
        bool connected = false, lost = false;
        peer.onConnected = [&] { connected = true; };
        peer.onDisconnected = [&] { lost = true; };
        for (int i = 0; i < 1000 &&
                        !(connected && fe.netSession && fe.netSession->state == NetSessionState::Handshaking);
             ++i) {
            peer.Poll();
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(connected);
        if (leaves)
            peer.Disconnect();
        else
            now += NetSession::kHelloTimeoutMs;
        testing::internal::CaptureStderr();
        // The session is tested before its state because a host that gave up would have released
        // it. The assertions below then report that instead of a null access.
        for (int i = 0; i < 1000 && fe.netSession && fe.netSession->state != NetSessionState::Waiting; ++i) {
            peer.Poll();
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        testing::internal::GetCapturedStderr();
        // This local hides the fixture's screen surface of the same name within the loop.
        // ExpectScreen still compares against the surface.
        auto* screen = dynamic_cast<NetConnectState*>(fe.Top());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(fe.netSession);
        EXPECT_EQ(fe.netSession->state, NetSessionState::Waiting);
        screen->Draw();
        ExpectScreen({{"HOSTING ON PORT " + std::to_string(port), 60, 50},
                      {"WAITING FOR PEER...", 72, 7},
                      {"PRESS ESC TO CANCEL", 90, 6}});
        if (!leaves) {
            for (int i = 0; i < 1000 && !lost; ++i) {
                // Only the peer is polled here, so the host must already have sent its disconnect
                // during the steps above.
                peer.Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_TRUE(lost);
        }
    }
}

// A signaling server on loopback that pairs one host with one client and relays what each sends
// to the other; pumped from the test's loop.
struct FakeSignaling {
    using Bytes = std::vector<std::uint8_t>;
    LoopbackSocket sock;
    ENetAddress host{}, client{};
    bool haveHost = false, haveClient = false;
    // When false, the server still records addresses, datagrams and keepalives but sends nothing
    // by itself, and the test answers by hand.
    bool relay = true;
    std::string code = "ROOM42";
    std::vector<std::pair<bool, Bytes>> log;  // (from host, datagram)
    int keepalives = 0;

    // Without this the receive in Pump would block the test's only thread as soon as no datagram
    // is waiting.
    FakeSignaling() { enet_socket_set_option(sock.socket, ENET_SOCKOPT_NONBLOCK, 1); }
    std::uint16_t Port() const { return sock.address.port; }

    void Send(const ENetAddress& to, const Bytes& b)
    {
        // ENetBuffer takes a non-const pointer even for sending; the bytes are only read.
        ENetBuffer buf{const_cast<std::uint8_t*>(b.data()), b.size()};
        enet_socket_send(sock.socket, &to, &buf, 1);
    }
    // Builds a message of one type byte followed by the room code: type 0x81 with ROOM42 gives 7
    // bytes.
    Bytes WithCode(std::uint8_t type) const
    {
        Bytes b(code.begin(), code.end());
        b.insert(b.begin(), type);
        return b;
    }
    // Handles every datagram waiting at the moment and returns when there is none left. It has to
    // be called again and again, as nothing is relayed between calls.
    void Pump()
    {
        for (;;) {
            std::uint8_t d[4096];
            ENetBuffer b{d, sizeof d};
            ENetAddress from{};
            int got = enet_socket_receive(sock.socket, &from, &b, 1);
            if (got <= 0)
                return;
            Bytes in(d, d + got);
            // Senders are told apart by address and port. Anyone who is not the registered host
            // counts as the client.
            bool fromHost = haveHost && from.host == host.host && from.port == host.port;
            log.emplace_back(fromHost, in);
            switch (in[0]) {
            case 0x01:
                host = from, haveHost = true;
                // The host's first message was logged before its address was known, so the entry
                // is corrected here.
                log.back().first = true;
                if (relay)
                    Send(host, WithCode(0x81));
                break;
            case 0x02:
                // A join is answered even when no host is registered, but then only the client
                // hears of it.
                client = from, haveClient = true;
                if (relay) {
                    Send(client, WithCode(0x82));
                    if (haveHost)
                        Send(host, WithCode(0x82));
                }
                break;
            case 0x06: ++keepalives; break;
            case 0x07:
            case 0x08:
            case 0x09: {
                if (!relay || !haveHost || !haveClient)
                    break;
                Bytes out = in;
                // A relayed message keeps its content and gets the top bit of its type set, so
                // 0x07 from one side arrives as 0x87 at the other.
                out[0] = static_cast<std::uint8_t>(in[0] | 0x80);
                Send(fromHost ? client : host, out);
                break;
            }
            }
        }
    }
    std::vector<Bytes> From(bool fromHost, std::uint8_t type) const
    {
        std::vector<Bytes> out;
        for (const auto& [h, b] : log)
            if (h == fromHost && b[0] == type)
                out.push_back(b);
        return out;
    }
};

// Builds an online screen that knows only the fake server and loopback. Everything is set before
// the push, when the screen starts to use it.
std::unique_ptr<OnlineConnectState> Online(int role, const std::string& code, const FakeSignaling& server)
{
    auto s = std::make_unique<OnlineConnectState>(role, code);
    s->signalingServer = "127.0.0.1";
    s->signalingPort = server.Port();
    s->stunServer.clear();
    s->iceLocalAddresses = {"127.0.0.1"};  // no traffic beyond loopback
    return s;
}

struct OnlineConnectTest : ConnectFixture {
    FakeSignaling server;
    std::uint64_t now = 100000;

    OnlineConnectState& PushOnline(int role, const std::string& code)
    {
        auto s = Online(role, code, server);
        // The screen's time stands still unless a test moves now, so waiting in Run does not
        // trigger keepalives.
        s->clock = [this] { return now; };
        return Push(std::move(s));
    }
    // Pumps the server and steps the top screen until the condition holds, and returns false when
    // the rounds run out. The condition is checked before the Step, so a screen that is already
    // there is not advanced any further.
    template <class Done> bool Run(Done done, int limit = 3000)
    {
        for (int i = 0; i < limit; ++i) {
            server.Pump();
            if (done())
                return true;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(OnlineConnectTest, HostGetsARoomAndSendsPendingCandidatesAfterItsCredentials)
{
    server.relay = false;  // the test answers by hand
    OnlineConnectState& s = PushOnline(0, "");
    EXPECT_EQ(s.roomLine, "CREATING ONLINE ROOM...");
    s.Draw();
    ExpectScreen(
        {{"CREATING ONLINE ROOM...", 60, 50}, {"SETTING UP ICE...", 74, 7}, {"PRESS ESC TO CANCEL", 170, 7}});

    // Candidates and the end of gathering arrive before anyone joined: they wait.
    ASSERT_TRUE(Run([&] { return s.gatheringDone; }));
    ASSERT_FALSE(s.pendingCandidates.empty());
    // Copied now because the screen empties its list when it sends, and the copy is compared with
    // what went over the wire.
    std::vector<std::string> pending = s.pendingCandidates;
    server.Pump();
    EXPECT_TRUE(server.From(true, 0x08).empty());
    ASSERT_EQ(server.From(true, 0x01).size(), 1u);

    // The room confirmation the server would normally send by itself. The next one, 0x82, tells
    // the host that a peer joined.
    server.Send(server.host, server.WithCode(0x81));
    ASSERT_TRUE(Run([&] { return s.roomLine == "ROOM CODE: ROOM42"; }));
    EXPECT_EQ(s.statusLine, "WAITING FOR PEER...");
    s.Draw();
    ExpectScreen({{"ROOM CODE: ROOM42", 60, 50},
                  {"WAITING FOR PEER...", 74, 7},
                  {"CODE: ROOM42", 90, 45},
                  {"PRESS ESC TO CANCEL", 170, 7}});

    server.Send(server.host, server.WithCode(0x82));
    ASSERT_TRUE(Run([&] { return s.signalingReady; }));
    EXPECT_EQ(s.statusLine, "PEER JOINED! EXCHANGING ICE...");
    EXPECT_TRUE(s.pendingCandidates.empty());
    // Collects what the last Step sent, as Run pumps only before it steps.
    server.Pump();
    // Order on the wire: credentials, every pending candidate in order, end of candidates.
    std::vector<std::uint8_t> order;
    std::vector<std::string> sentCandidates;
    for (const auto& [h, b] : server.log) {
        if (b[0] == 0x07 || b[0] == 0x08 || b[0] == 0x09)
            order.push_back(b[0]);
        // The candidate text starts at byte 9, after the type, the six characters of the code and
        // two more bytes.
        if (b[0] == 0x08)
            sentCandidates.emplace_back(b.begin() + 9, b.end());
        // Creating a room and keepalives are left out; every other message in the log must carry
        // the code in bytes 1 to 6.
        if (b[0] != 0x01 && b[0] != 0x06) {
            EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 7), "ROOM42");
        }
    }
    // At least one message of each kind: credentials, a candidate and the end of candidates.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order.front(), 0x07);
    EXPECT_EQ(order.back(), 0x09);
    EXPECT_EQ(sentCandidates, pending);
    auto credentials = server.From(true, 0x07);
    ASSERT_EQ(credentials.size(), 1u);
    // Byte 7 holds the length of the user fragment, and its characters follow from byte 8.
    std::size_t u = credentials[0][7];
    EXPECT_EQ(std::string(credentials[0].begin() + 8, credentials[0].begin() + 8 + static_cast<long>(u)),
              s.iceAgent->GetLocalUfrag());
}

TEST_F(OnlineConnectTest, KeepalivesGoOutEveryFiveSecondsFromTheFirstUpdate)
{
    server.relay = false;
    PushOnline(0, "");
    Step();
    server.Pump();
    EXPECT_EQ(server.keepalives, 1);
    now += 5000;
    Step();
    // The steps at 5000 and 5001 ms after the first keepalive may add only one between them.
    now += 1;
    Step();
    // The server's socket does not block, so the datagram is given time to arrive before Pump
    // looks for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server.Pump();
    EXPECT_EQ(server.keepalives, 2);
    // A gap of 20 seconds brings one keepalive, not four; missed ones are not made up for.
    now += 20000;
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server.Pump();
    EXPECT_EQ(server.keepalives, 3);
}

TEST_F(OnlineConnectTest, ClientShowsNoCodeLine)
{
    OnlineConnectState& s = PushOnline(1, "ROOM42");
    EXPECT_EQ(s.roomLine, "JOINING ROOM ROOM42...");
    // The server answers a join without a host, so the client gets this far on its own.
    ASSERT_TRUE(Run([&] { return s.signalingReady; }));
    EXPECT_EQ(s.statusLine, "JOINED! EXCHANGING ICE...");
    s.Draw();
    ExpectScreen(
        {{"JOINING ROOM ROOM42...", 60, 50}, {s.statusLine, 74, 7}, {"PRESS ESC TO CANCEL", 170, 7}});
}

TEST_F(OnlineConnectTest, ServerErrorsAndExpiryWaitForEscOrEnter)
{
    struct Case {
        std::vector<std::uint8_t> datagram;
        std::string status;
        int key;
    };
    // The error message has its text after the type and one more byte, and the screen puts ERROR:
    // in front. The expiry message is the type byte alone.
    const std::vector<Case> cases = {
        {{0x8F, 0, 'N', 'O', ' ', 'R', 'O', 'O', 'M'}, "ERROR: NO ROOM", kScanEnter},
        {{0x86}, "ROOM EXPIRED", kScanEscape},
    };
    for (const auto& c : cases) {
        server.relay = false;
        OnlineConnectState& s = PushOnline(0, "");
        // The server can reply only once the host's first datagram has told it the address.
        ASSERT_TRUE(Run([&] { return server.haveHost; }));
        server.Send(server.host, c.datagram);
        ASSERT_TRUE(Run([&] { return s.error; }));
        EXPECT_EQ(s.statusLine, c.status);
        // The message must stay until a key is pressed, so several updates without input may not
        // close the screen.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Step());
        Press(c.key);
        EXPECT_FALSE(Step());
        EXPECT_TRUE(fe.stack.empty());
        // The next round's screen is a new host, and the wait above has to hold until that one has
        // registered.
        server.haveHost = false;
    }
}

TEST_F(OnlineConnectTest, UnreachableServerAndIceStates)
{
    auto unreachable = std::make_unique<OnlineConnectState>(1, "ROOM42");
    // An empty server name makes the start fail during the push, so the error is there before any
    // Step.
    unreachable->signalingServer = "";
    unreachable->stunServer.clear();
    unreachable->iceLocalAddresses = {"127.0.0.1"};
    OnlineConnectState& s = Push(std::move(unreachable));
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.statusLine, "FAILED TO REACH SIGNALING SERVER");
    Press(kScanEscape);
    EXPECT_FALSE(Step());

    // A join code that is not six characters long fails the same way, without sending.
    OnlineConnectState& shortCode = PushOnline(1, "ROOM4");
    EXPECT_EQ(shortCode.statusLine, "FAILED TO REACH SIGNALING SERVER");
    server.Pump();
    // The empty log shows that the short code was refused before anything went out.
    EXPECT_TRUE(server.log.empty());
    fe.stack.clear();

    // ICE closed changes nothing; ICE failed shows CONNECTION FAILED.
    server.relay = false;
    OnlineConnectState& ice = PushOnline(0, "");
    Step();
    // Puts a state change into the agent's queue as if ICE had reported it; the screen takes it up
    // at the next Step.
    ice.iceAgent->QueueEvent({IceEvent::StateChange, IceAgent::Connecting, {}});
    Step();
    EXPECT_EQ(ice.statusLine, "ICE CONNECTING...");
    ice.iceAgent->QueueEvent({IceEvent::StateChange, IceAgent::Closed, {}});
    Step();
    EXPECT_EQ(ice.statusLine, "ICE CONNECTING...");
    EXPECT_FALSE(ice.error);
    ice.iceAgent->QueueEvent({IceEvent::StateChange, IceAgent::Failed, {}});
    Step();
    EXPECT_EQ(ice.statusLine, "CONNECTION FAILED");
    EXPECT_TRUE(ice.error);
}

TEST_F(OnlineConnectTest, EscStopsEverything)
{
    server.relay = false;
    OnlineConnectState& s = PushOnline(0, "");
    Step();
    ASSERT_TRUE(s.iceAgent->IsStarted());
    Press(kScanEscape);
    // The screen is destroyed in this Step, so s may not be used from here on.
    EXPECT_FALSE(Step());
    EXPECT_TRUE(fe.stack.empty());
}

// Two programs meet through the relay, connect over ICE on loopback, and run the ordinary
// session over the bridges until both show the game screen.
TEST(OnlineConnectMatchTest, HostAndClientMeetAndReachTheGameScreen)
{
    struct Side : ConnectFixture {
        void TestBody() override {}
    };
    FakeSignaling server;
    Side host, client;
    host.Push(Online(0, "", server));
    // The host must be registered before the client joins, since the server tells only a host it
    // already knows about the join.
    for (int i = 0; i < 200 && !server.haveHost; ++i) {
        server.Pump();
        host.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(server.haveHost);
    client.Push(Online(1, "ROOM42", server));
    bool handedOver = false;
    // Unlike in the LAN match, both sides are stepped in every round, so a side that already shows
    // the game keeps running while the other catches up.
    for (int i = 0; i < 5000; ++i) {
        server.Pump();
        host.Step();
        client.Step();
        // Checked in each round, because the connect screens are on top only for a while between
        // the online screen and the game.
        if (!handedOver && dynamic_cast<NetConnectState*>(host.fe.Top()) &&
            dynamic_cast<NetConnectState*>(client.fe.Top())) {
            handedOver = true;
            auto* c = static_cast<NetConnectState*>(client.fe.Top());
            // The client joins a bridge port on its own machine, and the bridge carries the
            // session's traffic over ICE. Hence the loopback address and a port other than 0.
            EXPECT_TRUE(c->bridgeMode);
            EXPECT_EQ(c->address, "127.0.0.1");
            EXPECT_NE(c->port, 0);
        }
        if (dynamic_cast<GamePlayState*>(host.fe.Top()) && dynamic_cast<GamePlayState*>(client.fe.Top()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(handedOver);
    ASSERT_NE(dynamic_cast<GamePlayState*>(host.fe.Top()), nullptr);
    ASSERT_NE(dynamic_cast<GamePlayState*>(client.fe.Top()), nullptr);
    EXPECT_EQ(host.fe.netSession->state, NetSessionState::InGame);
    EXPECT_EQ(client.fe.netSession->state, NetSessionState::InGame);
    // Equal seeds show that both sides agreed on the same match and did not each start one of
    // their own.
    EXPECT_EQ(host.fe.netSession->seed, client.fe.netSession->seed);
}

}  // namespace
