// Two transports over loopback in one process: connection, every message, peer loss, moves and
// a second peer that the host does not take.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <thread>

#include "net/Transport.h"

namespace {

uint16_t PortOf(const NetTransport& t) { return t.GetHost() ? t.GetHost()->address.port : 0; }

bool Pump(std::initializer_list<NetTransport*> ts, const std::function<bool()>& done, int ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        for (NetTransport* t : ts)
            t->Poll();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct TransportPairTest : testing::Test {
    NetTransport host, client;
    int hostConnects = 0, clientConnects = 0;

    void SetUp() override
    {
        host.onConnected = [this] { ++hostConnects; };
        client.onConnected = [this] { ++clientConnects; };
        ASSERT_TRUE(host.Listen(0));
        EXPECT_EQ(host.GetState(), NetTransportState::Listening);
        ASSERT_NE(PortOf(host), 0);
        ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(host)));
        EXPECT_EQ(client.GetState(), NetTransportState::Connecting);
        ASSERT_TRUE(Pump({&host, &client}, [this] { return hostConnects == 1 && clientConnects == 1; }));
        EXPECT_EQ(host.GetState(), NetTransportState::Connected);
        EXPECT_EQ(client.GetState(), NetTransportState::Connected);
    }
};

}  // namespace

TEST_F(TransportPairTest, EveryMessageArrives)
{
    // One bit per message kind that arrived intact.
    uint32_t got = 0;
    auto mark = [&](int bit, bool ok) { got |= ok ? 1u << bit : 0; };
    client.onHello = [&](uint32_t s, uint32_t h) { mark(0, s == 11 && h == 22); };
    client.onChecksum = [&](uint8_t e, uint32_t f, uint32_t v) { mark(1, e == 1 && f == 2 && v == 3); };
    client.onPlayerInfo = [&](const NetTransport::PlayerInfo& p) { mark(2, std::string(p.name) == "worm"); };
    client.onMatchSettings = [&](const NetTransport::MatchSettingsData& m) { mark(3, m.lives == 9); };
    client.onMapData = [&](const uint8_t* d, size_t n) { mark(4, n == 6 && d[5] == 5); };
    client.onPause = [&] { mark(5, true); };
    client.onResume = [&] { mark(6, true); };
    client.onReady = [&](bool r) { mark(7, r); };
    client.onLevelChoice = [&](bool r, const std::string& n) { mark(8, !r && n == "lvl"); };
    client.onEndMatch = [&] { mark(9, true); };
    client.onTcInfo = [&](uint32_t h, const std::string& n) { mark(10, h == 7 && n == "tc"); };
    client.onTcRequest = [&](bool b) { mark(11, b); };
    client.onTcData = [&](const uint8_t*, size_t n) { mark(12, n == 3); };
    client.onDisconnect = [&] { mark(13, true); };
    client.onInputBatch = [&](uint8_t e, uint32_t s, uint8_t c, const uint8_t* in, uint32_t sf) {
        mark(14, e == 1 && s == 100 && c == 3 && in[2] == 9 && sf == 102);
    };

    NetTransport::PlayerInfo info;
    std::snprintf(info.name, sizeof info.name, "worm");
    NetTransport::MatchSettingsData ms;
    ms.lives = 9;
    const uint8_t inputs[3] = {0, 0, 9};
    host.SendHello(11, 22);
    host.SendPlayerInfo(info);
    host.SendMatchSettings(ms);
    host.SendMapData({0, 1, 2, 3, 4, 5});
    host.SendPause();
    host.SendResume();
    host.SendReady(true);
    host.SendLevelChoice(false, "lvl");
    host.SendEndMatch();
    host.SendTcInfo(7, "tc");
    host.SendTcRequest(true);
    host.SendTcData({1, 2, 3});
    host.SendDisconnect();
    host.SendInputBatch(1, 100, 3, 3, inputs);  // offset not below count: never sent
    // Checksums and batches are unreliable (ENet may drop them while it throttles): send again
    // each round, as the match does every frame.
    ASSERT_TRUE(Pump({&host, &client},
                     [&] {
                         if (!(got & 2u))
                             host.SendChecksum(1, 2, 3);
                         if (!(got & (1u << 14)))
                             host.SendInputBatch(1, 100, 3, 2, inputs);
                         return got == 0x7FFFu;
                     }))
        << std::hex << got;
}

TEST_F(TransportPairTest, MalformedMessagesFromThePeerAreDropped)
{
    int calls = 0;
    client.onHello = [&](uint32_t, uint32_t) { ++calls; };
    client.onPlayerInfo = [&](const NetTransport::PlayerInfo&) { ++calls; };
    client.onInputBatch = [&](uint8_t, uint32_t, uint8_t, const uint8_t*, uint32_t) { ++calls; };
    client.onMapData = [&](const uint8_t*, size_t) { ++calls; };
    client.onReady = [&](bool) { ++calls; };
    int last = 0;
    client.onTcRequest = [&](bool) { last = 1; };

    std::vector<uint8_t> hello = NetTransport::EncodeHello(1, 2);
    hello[1] = 10;
    testing::internal::CaptureStderr();
    host.SendReliable(hello);                                       // other version
    host.SendReliable(std::vector<uint8_t>(60, NetMsgPlayerInfo));  // truncated
    host.SendReliable(
        {NetMsgInputBatch, 0, 0, 0, 0, 0, 4, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0});  // count 4, 2 inputs
    host.SendReliable({NetMsgMapData, 1, 0, 0, 0});                              // shorter than an envelope
    host.SendReliable({NetMsgReady});
    host.SendReliable({200, 1, 2});
    host.SendTcRequest(true);  // arrives last on the reliable channel
    const bool done = Pump({&host, &client}, [&] { return last == 1; });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(err.find("peer=10 local=9"), std::string::npos);
}

TEST_F(TransportPairTest, PeerLossIsReportedOnce)
{
    int lost = 0;
    host.onDisconnected = [&] { ++lost; };
    client.Disconnect();
    EXPECT_EQ(client.GetState(), NetTransportState::Idle);
    EXPECT_EQ(client.GetHost(), nullptr);
    bool result = true;
    ASSERT_TRUE(Pump({}, [&] {
        result = host.Poll();
        return lost > 0;
    }));
    EXPECT_FALSE(result);
    EXPECT_EQ(host.GetState(), NetTransportState::Idle);
    EXPECT_NE(host.GetHost(), nullptr);  // the host stays
    EXPECT_EQ(host.GetPeer(), nullptr);
    host.Poll();
    EXPECT_EQ(lost, 1);
    host.SendHello(1, 2);  // without a peer: nothing
}

TEST_F(TransportPairTest, MovingKeepsTheConnectionAndTheTargetsCallbacks)
{
    int targetHellos = 0, sourceHellos = 0;
    client.onHello = [&](uint32_t, uint32_t) { ++sourceHellos; };
    NetTransport moved;
    moved.onHello = [&](uint32_t, uint32_t) { ++targetHellos; };
    moved = std::move(client);
    EXPECT_EQ(client.GetState(), NetTransportState::Idle);
    EXPECT_EQ(client.GetHost(), nullptr);
    EXPECT_EQ(client.GetPeer(), nullptr);
    EXPECT_EQ(moved.GetState(), NetTransportState::Connected);
    EXPECT_EQ(NetTransport::LiveTransport(), &moved);
    EXPECT_FALSE(client.Poll());

    host.SendHello(1, 2);
    ASSERT_TRUE(Pump({&host, &moved}, [&] { return targetHellos == 1; }));
    EXPECT_EQ(sourceHellos, 0);

    NetTransport constructed(std::move(moved));  // starts without callbacks
    EXPECT_EQ(constructed.GetState(), NetTransportState::Connected);
    EXPECT_FALSE(constructed.onHello);
    EXPECT_EQ(moved.GetState(), NetTransportState::Idle);
}

TEST_F(TransportPairTest, ASecondPeerIsNotTaken)
{
    NetTransport intruder;
    int intruderConnects = 0;
    intruder.onConnected = [&] { ++intruderConnects; };
    ASSERT_TRUE(intruder.Connect("127.0.0.1", PortOf(host)));
    Pump(
        {&host, &client, &intruder}, [] { return false; }, 300);
    EXPECT_EQ(hostConnects, 1);
    EXPECT_EQ(intruderConnects, 0);
    EXPECT_EQ(host.GetState(), NetTransportState::Connected);

    // The first peer's messages still arrive.
    int hellos = 0;
    host.onHello = [&](uint32_t, uint32_t) { ++hellos; };
    client.SendHello(1, 2);
    EXPECT_TRUE(Pump({&host, &client}, [&] { return hellos == 1; }));
}

TEST(TransportTest, SetUpRulesAndFailures)
{
    NetTransport t;
    EXPECT_FALSE(t.Poll());                           // no host
    EXPECT_FALSE(t.ConnectExisting("127.0.0.1", 1));  // needs a host
    EXPECT_EQ(t.GetState(), NetTransportState::Idle);
    ASSERT_TRUE(t.Listen(0));
    EXPECT_EQ(NetTransport::LiveTransport(), &t);
    EXPECT_FALSE(t.Listen(0));
    EXPECT_FALSE(t.Connect("127.0.0.1", 1));

    NetTransport taken;
    EXPECT_FALSE(taken.Listen(PortOf(t)));
    EXPECT_EQ(taken.GetState(), NetTransportState::Failed);

    NetTransport unresolved;
    EXPECT_FALSE(unresolved.Connect("", 1));
    EXPECT_EQ(unresolved.GetState(), NetTransportState::Failed);
    EXPECT_EQ(unresolved.GetHost(), nullptr);

    // Connecting on an existing host keeps the host on failure.
    EXPECT_FALSE(t.ConnectExisting("", 1));
    EXPECT_EQ(t.GetState(), NetTransportState::Failed);
    EXPECT_NE(t.GetHost(), nullptr);
    EXPECT_TRUE(t.ConnectExisting("127.0.0.1", 9));
    EXPECT_EQ(t.GetState(), NetTransportState::Connecting);

    t.Disconnect();
    EXPECT_EQ(t.GetState(), NetTransportState::Idle);
    EXPECT_EQ(t.GetHost(), nullptr);
    EXPECT_EQ(NetTransport::LiveTransport(), nullptr);
    t.Disconnect();  // again: harmless
}

TEST(TransportTest, RawDatagramsReachTheLiveTransportFirst)
{
    NetTransport host, client;
    size_t seen = 0;
    bool drop = true;
    ASSERT_TRUE(host.Listen(0));
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(host)));
    // The client's host was made last: it is the live one.
    ASSERT_EQ(NetTransport::LiveTransport(), &client);
    client.onRawPacket = [&](const uint8_t*, size_t n) {
        seen += n > 0;
        return drop;
    };
    int connects = 0;
    client.onConnected = [&] { ++connects; };
    // The host's first datagrams arrive and are dropped: no connection follows.
    ASSERT_TRUE(Pump(
        {&host, &client}, [&] { return seen > 0; }, 30000));
    EXPECT_EQ(connects, 0);
    drop = false;
    EXPECT_TRUE(Pump({&host, &client}, [&] { return connects == 1; }));
}

TEST(TransportTest, HostOnAGivenSocketAcceptsPeers)
{
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(socket, ENET_SOCKET_NULL);
    ENetAddress local{};
    enet_address_set_host(&local, "127.0.0.1");
    local.port = 0;
    ASSERT_EQ(enet_socket_bind(socket, &local), 0);
    ASSERT_EQ(enet_socket_get_address(socket, &local), 0);

    NetTransport host, client;
    ASSERT_TRUE(host.HostOnSocket(socket));  // a blocking socket: the transport makes it non-blocking
    EXPECT_EQ(host.GetState(), NetTransportState::Listening);
    EXPECT_FALSE(host.HostOnSocket(socket));  // a host exists
    int connects = 0;
    host.onConnected = [&] { ++connects; };
    ASSERT_TRUE(client.Connect("127.0.0.1", local.port));
    EXPECT_TRUE(Pump({&host, &client}, [&] { return connects == 1; }));
    EXPECT_EQ(client.GetState(), NetTransportState::Connected);
}
