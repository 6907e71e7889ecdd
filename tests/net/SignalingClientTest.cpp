// The signaling client against a fake server socket on loopback, with a clock of the test's own.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "net/SignalingClient.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A UDP socket on 127.0.0.1 standing in for the server (or for a stranger).
class FakeServer {
public:
    // Binding to port 0 lets the system pick a free port, which is read back into address. Each
    // instance so gets its own port, and two of them can run in one test.
    FakeServer()
    {
        enet_initialize();
        socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = 0;
        enet_socket_bind(socket, &a);
        enet_socket_get_address(socket, &address);
        // Even after a successful wait a receive can find nothing to read. Without non-blocking
        // mode that would hang the test instead of ending the loop in Received.
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    }
    ~FakeServer() { enet_socket_destroy(socket); }

    // ENet keeps the port in host byte order, so it can go to the client unconverted.
    std::uint16_t Port() const { return address.port; }

    // Every datagram waiting (a short wait for the first, so sends on loopback have landed).
    std::vector<Bytes> Received()
    {
        std::vector<Bytes> out;
        for (;;) {
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            // The first wait lasts up to 200 ms and each later one 20 ms, so a check that nothing
            // was sent costs the full 200 ms. On a timeout the call still succeeds but clears the
            // receive flag, hence the second test.
            if (enet_socket_wait(socket, &wait, out.empty() ? 200 : 20) != 0 ||
                !(wait & ENET_SOCKET_WAIT_RECEIVE))
                break;
            std::uint8_t data[4096];
            ENetBuffer b{data, sizeof data};
            ENetAddress from{};
            int got = enet_socket_receive(socket, &from, &b, 1);
            if (got <= 0)
                break;
            // Remembers the latest sender, since the client's port is only known once it has sent
            // something.
            client = from;
            out.emplace_back(data, data + got);
        }
        return out;
    }

    // ENetBuffer holds a non-const pointer for both directions. Sending only reads through it, so
    // the cast doesn't let the bytes be changed.
    void SendTo(const ENetAddress& to, const Bytes& bytes)
    {
        ENetBuffer b{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
        enet_socket_send(socket, &to, &b, 1);
    }
    // Needs an earlier Received that returned at least one datagram. Until then client is all zero
    // and there is nobody to answer.
    void Reply(const Bytes& bytes) { SendTo(client, bytes); }

    ENetSocket socket;
    ENetAddress address{};
    ENetAddress client{};
};

// Builds the seven-byte start shared by most messages: the type, then the room code. Exactly six
// characters are read from code, so a shorter literal would be read past its end.
Bytes WithCode(std::uint8_t type, const char* code = "ABCDEF")
{
    Bytes b(code, code + 6);
    b.insert(b.begin(), type);
    return b;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes a by value, so the caller's bytes stay as they were and calls can be nested to build a
// message piece by piece.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns each callback into one line of text, so a test can compare what was called, with which
// arguments and in which order, in a single vector comparison. The callbacks capture this, so the
// recorder must neither move nor go away while the client may still call them.
struct Recorder {
    std::vector<std::string> calls;
    void Install(SignalingClient& c)
    {
        c.onRoomCreated = [this](const std::string& code) { calls.push_back("room " + code); };
        c.onPeerJoined = [this] { calls.push_back("peerJoined"); };
        c.onJoined = [this] { calls.push_back("joined"); };
        c.onPeerAddress = [this](const PeerAddress& p) {
            calls.push_back("addr " + std::to_string(p.family) + " " + p.address + " " +
                            std::to_string(p.port));
        };
        c.onMessage84 = [this] { calls.push_back("m84"); };
        c.onMessage85 = [this](std::uint16_t v) { calls.push_back("m85 " + std::to_string(v)); };
        c.onPeerCredentials = [this](const std::string& u, const std::string& p) {
            calls.push_back("cred " + u + " " + p);
        };
        c.onPeerCandidate = [this](const std::string& t) { calls.push_back("cand " + t); };
        c.onPeerEndOfCandidates = [this] { calls.push_back("eoc"); };
        // The quotes make an empty error text visible: it is recorded as error ''.
        c.onError = [this](const std::string& t) { calls.push_back("error '" + t + "'"); };
        c.onRoomExpired = [this] { calls.push_back("expired"); };
    }
};

class SignalingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client reads now through the captured fixture, so a test moves time by adding
        // milliseconds to it and no real waiting is needed for resends.
        client.clock = [this] { return now; };
        recorder.Install(client);
    }
    // Polls until the client has read what the server sent (loopback delivery is not instant).
    void PollUntilCalls(std::size_t count)
    {
        // count is the total since the test began, not the number of new calls. The loop gives up
        // after 200 rounds of 5 ms, about a second, without failing; the caller's own expectations
        // must notice. now stands still here, so polling cannot bring a resend due.
        for (int i = 0; i < 200 && recorder.calls.size() < count; ++i) {
            client.Poll();
            if (recorder.calls.size() < count)
                Sleep();
        }
    }
    static void Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
    // Besides checking the create request, this reads it from the server's socket. That gives
    // Reply its destination and leaves the queue empty for later counts. The request has six zero
    // bytes where other messages carry the room code.
    void Host()
    {
        ASSERT_TRUE(client.CreateRoom("127.0.0.1", server.Port()));
        auto got = server.Received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], Cat(Bytes{0x01}, Bytes(6, 0)));
    }

    std::uint64_t now = 1000;
    FakeServer server;
    SignalingClient client;
    Recorder recorder;
};

TEST_F(SignalingTest, HostCreatesRoomAndExchangesCredentialsAndCandidates)
{
    Host();
    EXPECT_EQ(client.State(), SignalingState::Creating);

    server.Reply(WithCode(0x81, "QX7K2M"));
    PollUntilCalls(1);
    ASSERT_EQ(recorder.calls, (std::vector<std::string>{"room QX7K2M"}));
    EXPECT_EQ(client.State(), SignalingState::RoomCreated);
    EXPECT_EQ(client.RoomCode(), "QX7K2M");

    // The same 0x82 tells a host that a peer arrived and tells a joining client that it was let
    // in; the client's state decides which callback runs.
    server.Reply(WithCode(0x82, "QX7K2M"));
    PollUntilCalls(2);
    EXPECT_EQ(recorder.calls.back(), "peerJoined");
    EXPECT_EQ(client.State(), SignalingState::RoomCreated);  // the host's state stays

    // What the client sends carries the room code.
    client.SendCredentials("abcd", std::string(22, 'p'));
    client.SendCandidate("a=candidate:1 1 UDP 2015363327 127.0.0.1 5000 typ host");
    client.SendEndOfCandidates();
    client.SendKeepalive();
    auto sent = server.Received();
    ASSERT_EQ(sent.size(), 4u);
    // The 9 is one type byte, six code bytes and one length byte for each of the two strings.
    EXPECT_EQ(sent[0].size(), 35u);  // 9 + 4 + 22
    EXPECT_EQ(sent[0], Cat(Cat(Cat(WithCode(0x07, "QX7K2M"), Bytes{4}), Cat(Str("abcd"), Bytes{22})),
                           Str(std::string(22, 'p'))));
    std::string cand = "a=candidate:1 1 UDP 2015363327 127.0.0.1 5000 typ host";
    // A candidate's length takes two bytes, high byte first. This text has 54 characters, so the
    // high byte is 0.
    EXPECT_EQ(sent[1], Cat(Cat(WithCode(0x08, "QX7K2M"), Bytes{0, static_cast<std::uint8_t>(cand.size())}),
                           Str(cand)));
    EXPECT_EQ(sent[2], WithCode(0x09, "QX7K2M"));
    EXPECT_EQ(sent[3], WithCode(0x06, "QX7K2M"));

    server.Reply(Cat(Cat(Cat(WithCode(0x87, "QX7K2M"), Bytes{3}), Cat(Str("uf1"), Bytes{5})), Str("pass1")));
    server.Reply(Cat(Cat(WithCode(0x88, "QX7K2M"), Bytes{0, 4}), Str("c1 x")));
    server.Reply(WithCode(0x89, "QX7K2M"));
    // Two calls are already recorded, so the three replies bring the total to five.
    PollUntilCalls(5);
    ASSERT_EQ(recorder.calls.size(), 5u);
    EXPECT_EQ(recorder.calls[2], "cred uf1 pass1");
    EXPECT_EQ(recorder.calls[3], "cand c1 x");
    EXPECT_EQ(recorder.calls[4], "eoc");
    // The candidate and the end of candidates came after the credentials and left the state alone.
    EXPECT_EQ(client.State(), SignalingState::CredentialsReceived);
}

TEST_F(SignalingTest, JoinNeedsSixCharactersAndIsAcknowledgedByPeerJoined)
{
    // Codes of the wrong length are refused before a socket is opened, so the server must see no
    // datagram at all.
    for (const char* bad : {"ABCDE", "ABCDEFG", ""}) {
        EXPECT_FALSE(client.JoinRoom("127.0.0.1", server.Port(), bad)) << bad;
        EXPECT_FALSE(client.IsOpen());
    }
    EXPECT_TRUE(server.Received().empty());

    ASSERT_TRUE(client.JoinRoom("127.0.0.1", server.Port(), "ZZ9PLZ"));
    auto got = server.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], WithCode(0x02, "ZZ9PLZ"));
    EXPECT_EQ(client.State(), SignalingState::Joining);

    // The server's answer to a join is 0x82, not a type of its own.
    server.Reply(WithCode(0x82, "ZZ9PLZ"));
    PollUntilCalls(1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"joined"}));
    EXPECT_EQ(client.State(), SignalingState::Joined);
}

TEST_F(SignalingTest, CreateRoomIsResentFiveTimesTwoSecondsApart)
{
    Host();
    // Forty steps of 500 ms make 20 s. Resends fall due at 2, 4, 6, 8 and 10 s, and the remaining
    // 10 s show that no sixth follows. Steps shorter than the interval give the client a poll at
    // each due time.
    for (int step = 0; step < 40; ++step) {
        now += 500;
        client.Poll();
    }
    // 20 s passed: after the first send, five resends and then silence.
    auto resent = server.Received();
    ASSERT_EQ(resent.size(), 5u);
    for (const auto& d : resent)
        EXPECT_EQ(d, Cat(Bytes{0x01}, Bytes(6, 0)));
    EXPECT_EQ(client.ResendCount(), 5);
    // Running out of resends is not reported as a failure: the client goes on waiting for an
    // answer.
    EXPECT_EQ(client.State(), SignalingState::Creating);
}

TEST_F(SignalingTest, ResendWaitsTheFullInterval)
{
    ASSERT_TRUE(client.JoinRoom("127.0.0.1", server.Port(), "ZZ9PLZ"));
    // Takes the first request off the queue, so that the later count sees only the resend, and
    // records the client's address for Reply.
    server.Received();
    // One millisecond short of the interval nothing may be sent; the next millisecond makes it
    // exactly 2000 and the resend is due.
    now += 1999;
    client.Poll();
    EXPECT_EQ(client.ResendCount(), 0);
    now += 1;
    client.Poll();
    EXPECT_EQ(client.ResendCount(), 1);
    auto got = server.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], WithCode(0x02, "ZZ9PLZ"));
    // Once the room exists nothing is resent.
    server.Reply(WithCode(0x82, "ZZ9PLZ"));
    PollUntilCalls(1);
    // Ten seconds would be time for several more resends if the answer had not stopped them.
    now += 10000;
    client.Poll();
    EXPECT_EQ(client.ResendCount(), 1);
}

TEST_F(SignalingTest, DatagramsFromAnotherSenderAreDropped)
{
    Host();
    // The stranger shares the server's IP address and differs only in port, so comparing hosts
    // alone would let it through.
    FakeServer stranger;
    ENetAddress clientAddress{};
    enet_address_set_host_ip(&clientAddress, "127.0.0.1");
    // The stranger never received anything from the client, so it has no address to reply to and
    // must be given the client's port.
    clientAddress.port = client.LocalPort();
    stranger.SendTo(clientAddress, WithCode(0x81, "EVIL00"));
    stranger.SendTo(clientAddress, Bytes{0x8F, 0, 'x', 'y'});
    // No call is expected, so there is no count to wait for. Twenty rounds of 5 ms give the
    // datagrams time to arrive and be dropped.
    for (int i = 0; i < 20; ++i) {
        client.Poll();
        Sleep();
    }
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(client.State(), SignalingState::Creating);
    // The real server still gets through afterwards, which shows that the empty list above was not
    // due to a client that had stopped reading.
    server.Reply(WithCode(0x81, "GOOD00"));
    PollUntilCalls(1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"room GOOD00"}));
}

TEST_F(SignalingTest, CloseReturnsToClosedAndSendsNothingMore)
{
    Host();
    server.Reply(WithCode(0x81, "QX7K2M"));
    PollUntilCalls(1);
    client.Close();
    EXPECT_EQ(client.State(), SignalingState::Closed);
    EXPECT_TRUE(client.RoomCode().empty());
    client.SendKeepalive();
    client.Poll();
    // Host already took the create request off the queue, so anything found here would have been
    // sent after Close.
    EXPECT_TRUE(server.Received().empty());
}

// Server datagrams handled directly: the length rules of each type.
struct DatagramCase {
    const char* name;
    // The loop below can set up Creating, Joining, RoomCreated and Joined. A case starting from
    // another state needs its own setup branch there.
    SignalingState before;
    Bytes datagram;
    // Empty means the datagram must be dropped without a callback; after then equals before.
    std::vector<std::string> calls;
    SignalingState after;
};

TEST(SignalingDatagramTest, ServerTable)
{
    auto code = [](std::uint8_t t) { return WithCode(t, "ROOM01"); };
    // Most types have a case that just fits and one that is a byte short. Numbers are high byte
    // first: port 0x1F, 0x90 is 31 * 256 + 144 = 8080, and 0x12, 0x34 is 4660. A peer address is
    // family, port, then 4 or 16 address bytes. 0x85 needs eight bytes after its number. A length
    // reaching past the end drops the whole message, while 0x84, 0x86 and 0x89 are accepted as a
    // single byte.
    const std::vector<DatagramCase> cases = {
        {"room created", SignalingState::Creating, code(0x81), {"room ROOM01"}, SignalingState::RoomCreated},
        {"room created too short",
         SignalingState::Creating,
         Bytes{0x81, 'A', 'B', 'C', 'D', 'E'},
         {},
         SignalingState::Creating},
        {"peer joined while joining",
         SignalingState::Joining,
         code(0x82),
         {"joined"},
         SignalingState::Joined},
        {"peer address v4",
         SignalingState::RoomCreated,
         Cat(code(0x83), Bytes{4, 0x1F, 0x90, 10, 0, 0, 7}),
         {"addr 4 10.0.0.7 8080"},
         SignalingState::RoomCreated},
        {"peer address v4 short",
         SignalingState::RoomCreated,
         Cat(code(0x83), Bytes{4, 0x1F, 0x90, 10, 0, 0}),
         {},
         SignalingState::RoomCreated},
        {"peer address v6 short",
         SignalingState::RoomCreated,
         Cat(code(0x83), Bytes{6, 0, 80, 0x20, 1, 0xd, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         {},
         SignalingState::RoomCreated},
        {"peer address v6",
         SignalingState::RoomCreated,
         Cat(code(0x83), Bytes{6, 0, 80, 0x20, 1, 0xd, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
         {"addr 6 2001:db8::1 80"},
         SignalingState::RoomCreated},
        {"0x84", SignalingState::RoomCreated, Bytes{0x84}, {"m84"}, SignalingState::Message84},
        {"0x85",
         SignalingState::RoomCreated,
         Cat(code(0x85), Bytes{0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8}),
         {"m85 4660"},
         SignalingState::Message85},
        {"0x85 short",
         SignalingState::RoomCreated,
         Cat(code(0x85), Bytes{0x12, 0x34, 1, 2, 3, 4, 5, 6, 7}),
         {},
         SignalingState::RoomCreated},
        {"expired", SignalingState::RoomCreated, Bytes{0x86}, {"expired"}, SignalingState::Ended},
        {"credentials",
         SignalingState::Joined,
         Cat(Cat(code(0x87), Bytes{2, 'u', 'f', 3}), Str("pwd")),
         {"cred uf pwd"},
         SignalingState::CredentialsReceived},
        {"credentials pwd cut",
         SignalingState::Joined,
         Cat(Cat(code(0x87), Bytes{2, 'u', 'f', 3}), Str("pw")),
         {},
         SignalingState::Joined},
        {"credentials ufrag past end",
         SignalingState::Joined,
         Cat(code(0x87), Bytes{200, 'u'}),
         {},
         SignalingState::Joined},
        {"credentials no pwd length",
         SignalingState::Joined,
         Cat(code(0x87), Bytes{2, 'u', 'f'}),
         {},
         SignalingState::Joined},
        {"candidate exact fit",
         SignalingState::Joined,
         Cat(Cat(code(0x88), Bytes{0, 3}), Str("abc")),
         {"cand abc"},
         SignalingState::Joined},
        {"candidate length past end",
         SignalingState::Joined,
         Cat(Cat(code(0x88), Bytes{0, 4}), Str("abc")),
         {},
         SignalingState::Joined},
        {"candidate huge length",
         SignalingState::Joined,
         Cat(Cat(code(0x88), Bytes{0xFF, 0xFF}), Str("abc")),
         {},
         SignalingState::Joined},
        {"end of candidates", SignalingState::Joined, Bytes{0x89}, {"eoc"}, SignalingState::Joined},
        {"error of two bytes", SignalingState::Joined, Bytes{0x8F, 0}, {"error ''"}, SignalingState::Ended},
        {"error text",
         SignalingState::Joined,
         Cat(Bytes{0x8F, 1}, Str("NO ROOM")),
         {"error 'NO ROOM'"},
         SignalingState::Ended},
        {"unknown type", SignalingState::Joined, code(0x42), {}, SignalingState::Joined},
    };
    for (const auto& c : cases) {
        // A fresh client for each case keeps one case's state and calls out of the next.
        SignalingClient client;
        Recorder recorder;
        recorder.Install(client);
        // Creating and Joining are reached through the requests (to a silent loopback server),
        // the later states through the server's own datagrams.
        FakeServer server;
        if (c.before == SignalingState::Joining || c.before == SignalingState::Creating) {
            if (c.before == SignalingState::Joining)
                ASSERT_TRUE(client.JoinRoom("127.0.0.1", server.Port(), "ROOM01"));
            else
                ASSERT_TRUE(client.CreateRoom("127.0.0.1", server.Port()));
        } else if (c.before == SignalingState::RoomCreated) {
            // No request comes first: 0x81 moves even a new client without a socket to
            // RoomCreated. The 7 is the type plus six code bytes, and the temporary vector lives
            // until the call returns.
            client.HandleServerDatagram(WithCode(0x81, "ROOM01").data(), 7);
        } else if (c.before == SignalingState::Joined) {
            ASSERT_TRUE(client.JoinRoom("127.0.0.1", server.Port(), "ROOM01"));
            client.HandleServerDatagram(WithCode(0x82, "ROOM01").data(), 7);
        }
        // Drops what the setup itself recorded, such as "room ROOM01" or "joined".
        recorder.calls.clear();
        // Separates a broken setup from a wrong answer to the datagram. Being an ASSERT, it ends
        // the whole table at the first such case.
        ASSERT_EQ(client.State(), c.before) << c.name;
        client.HandleServerDatagram(c.datagram.data(), c.datagram.size());
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
        EXPECT_EQ(client.State(), c.after) << c.name;
    }
}

TEST(SignalingDatagramTest, RoomCreatedTailStringsAreKeptWhenTheyFit)
{
    SignalingClient client;
    // After the code come two strings, each behind a one-byte length: 2 "ab", 3 "xyz".
    Bytes d = Cat(Cat(WithCode(0x81, "ROOM01"), Bytes{2}), Cat(Str("ab"), Cat(Bytes{3}, Str("xyz"))));
    client.HandleServerDatagram(d.data(), d.size());
    EXPECT_EQ(client.TailString(0), "ab");
    EXPECT_EQ(client.TailString(1), "xyz");
    SignalingClient cut;
    // The second string claims three bytes but only two are left. It reads as empty, while the
    // first string and the room itself are kept, unlike credentials, where one bad length drops
    // everything.
    Bytes e = Cat(Cat(WithCode(0x81, "ROOM01"), Bytes{2}), Cat(Str("ab"), Cat(Bytes{3}, Str("xy"))));
    cut.HandleServerDatagram(e.data(), e.size());
    EXPECT_EQ(cut.TailString(0), "ab");
    EXPECT_EQ(cut.TailString(1), "");
    EXPECT_EQ(cut.State(), SignalingState::RoomCreated);
}

TEST(SignalingDatagramTest, UnresolvableServerFailsWithoutSocket)
{
    SignalingClient client;
    // A failed request shows in the return value and leaves neither an open socket nor a state to
    // wait in.
    EXPECT_FALSE(client.CreateRoom("", kSignalingPort));
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.State(), SignalingState::Closed);
}

}  // namespace

// A server (or anyone spoofing it) repeating peer addresses cannot grow the list without end.
TEST(SignalingDatagramTest, PeerAddressListIsCapped)
{
    SignalingClient client;
    Recorder recorder;
    recorder.Install(client);
    const Bytes created{0x81, 'R', 'O', 'O', 'M', '0', '1'};
    client.HandleServerDatagram(created.data(), created.size());
    // Byte 0 is the type, 1 to 6 the code, 7 the family, 8 and 9 the port and 10 to 13 the IPv4
    // address.
    Bytes address{0x83, 'R', 'O', 'O', 'M', '0', '1', 4, 0x1F, 0x90, 10, 0, 0, 7};
    for (int i = 0; i < 1000; ++i)
        client.HandleServerDatagram(address.data(), address.size());
    // A repeated address is stored once, however often it comes.
    EXPECT_EQ(client.PeerAddresses().size(), 1u);
    for (int i = 0; i < 1000; ++i) {
        address[9] = std::uint8_t(i);
        address[12] = std::uint8_t(i >> 8);
        client.HandleServerDatagram(address.data(), address.size());
    }
    EXPECT_EQ(client.PeerAddresses().size(), SignalingClient::kMaxPeerAddresses);
    // Neither duplicates nor addresses beyond the cap reach the callback.
    EXPECT_EQ(recorder.calls.size(), SignalingClient::kMaxPeerAddresses + 1);  // room, then each kept address
}
