// STUN request and response encoding, and queries against a fake server on loopback.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "net/StunClient.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// A response header for `request` with the given type and cookie, then the attributes.
Bytes Response(const StunRequest& request, const Bytes& attributes, std::uint16_t type = 0x0101,
               std::uint32_t cookie = kStunMagicCookie)
{
    Bytes b;
    Put16(b, type);
    Put16(b, static_cast<std::uint16_t>(attributes.size()));
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(cookie >> (8 * i)));
    b.insert(b.end(), request.begin() + 8, request.end());
    b.insert(b.end(), attributes.begin(), attributes.end());
    return b;
}

Bytes XorV4(const char (&ip)[4], std::uint16_t port)
{
    Bytes b;
    Put16(b, 0x0020);
    Put16(b, 8);
    b.push_back(0);
    b.push_back(1);
    Put16(b, static_cast<std::uint16_t>(port ^ 0x2112));
    const std::uint8_t cookie[4] = {0x21, 0x12, 0xA4, 0x42};
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(ip[i]) ^ cookie[i]));
    return b;
}

Bytes PlainV4(const char (&ip)[4], std::uint16_t port)
{
    Bytes b;
    Put16(b, 0x0001);
    Put16(b, 8);
    b.push_back(0);
    b.push_back(1);
    Put16(b, port);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(ip[i]));
    return b;
}

Bytes XorV6(const StunRequest& request, const std::uint8_t (&ip)[16], std::uint16_t port,
            std::uint16_t valueLength = 20)
{
    Bytes b;
    Put16(b, 0x0020);
    Put16(b, valueLength);
    b.push_back(0);
    b.push_back(2);
    Put16(b, static_cast<std::uint16_t>(port ^ 0x2112));
    for (int i = 0; i < 16 && 4 + i < valueLength; ++i)
        b.push_back(static_cast<std::uint8_t>(ip[i] ^ request[4 + i]));
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(StunMessageTest, BindingRequestLayout)
{
    StunRequest a = MakeStunBindingRequest();
    StunRequest b = MakeStunBindingRequest();
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 8), (Bytes{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42}));
    EXPECT_NE(Bytes(a.begin() + 8, a.end()), Bytes(b.begin() + 8, b.end()));  // fresh transaction ids
}

TEST(StunMessageTest, ResponseParsing)
{
    const StunRequest req = MakeStunBindingRequest();
    StunRequest other = req;
    other[19] ^= 0xFF;
    const std::uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34};
    struct Case {
        const char* name;
        Bytes bytes;
        std::string address;
        std::uint16_t port;
    };
    const std::vector<Case> cases = {
        {"xor v4", Response(req, XorV4({(char)203, 0, 113, 9}, 40000)), "203.0.113.9", 40000},
        {"plain v4", Response(req, PlainV4({(char)198, 51, 100, 1}, 1234)), "198.51.100.1", 1234},
        {"xor wins after plain", Response(req, Join({XorV4({1, 2, 3, 4}, 5), PlainV4({9, 9, 9, 9}, 9)})),
         "1.2.3.4", 5},
        {"xor wins before plain", Response(req, Join({PlainV4({9, 9, 9, 9}, 9), XorV4({1, 2, 3, 4}, 5)})),
         "1.2.3.4", 5},
        {"last xor counts", Response(req, Join({XorV4({1, 1, 1, 1}, 1), XorV4({2, 2, 2, 2}, 2)})), "2.2.2.2",
         2},
        {"xor v6", Response(req, XorV6(req, v6, 443)), "2001:db8::1234", 443},
        {"xor v6 of 16 bytes skipped",
         Response(req, Join({PlainV4({7, 7, 7, 7}, 7), XorV6(req, v6, 443, 16)})), "7.7.7.7", 7},
        {"other transaction", Response(other, XorV4({1, 2, 3, 4}, 5)), "", 0},
        {"wrong cookie", Response(req, XorV4({1, 2, 3, 4}, 5), 0x0101, 0x2112A443), "", 0},
        {"error response type", Response(req, XorV4({1, 2, 3, 4}, 5), 0x0111), "", 0},
        {"unknown attribute skipped",
         Response(req, Join({Bytes{0x80, 0x22, 0, 3, 'a', 'b', 'c', 0}, XorV4({4, 3, 2, 1}, 9)})), "4.3.2.1",
         9},
        {"plain v6 ignored", Response(req, Bytes{0, 1, 0, 8, 0, 2, 0, 1, 1, 2, 3, 4}), "", 0},
    };
    for (const auto& c : cases) {
        StunResult r = ParseStunResponse(c.bytes.data(), c.bytes.size(), req);
        EXPECT_EQ(r.address, c.address) << c.name;
        EXPECT_EQ(r.port, c.port) << c.name;
    }
}

TEST(StunMessageTest, LengthsAreBoundedByWhatArrived)
{
    const StunRequest req = MakeStunBindingRequest();
    Bytes good = Response(req, XorV4({1, 2, 3, 4}, 5));
    // The header's attribute length runs past the datagram: nothing is read.
    Bytes longer = good;
    longer[3] = 40;
    EXPECT_EQ(ParseStunResponse(longer.data(), longer.size(), req).address, "");
    // An attribute that claims more than the attribute area ends the walk.
    Bytes runs = Response(req, Join({Bytes{0x00, 0x20, 0x01, 0x00}, XorV4({1, 2, 3, 4}, 5)}));
    EXPECT_EQ(ParseStunResponse(runs.data(), runs.size(), req).address, "");
    // Every truncation of a good response is refused or parsed without reading past it.
    for (std::size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_EQ(ParseStunResponse(cut.data(), cut.size(), req).address, "") << n;
    }
    EXPECT_EQ(ParseStunResponse(nullptr, 0, req).address, "");
}

// A server on loopback answering each request with what `answer` gives (empty: no answer),
// from its own socket or from a second one.
class FakeStunServer {
public:
    struct Reply {
        Bytes bytes;
        bool fromStranger = false;
    };
    using Answer = std::function<Reply(int index, const StunRequest& request)>;

    explicit FakeStunServer(Answer answer) : answer(std::move(answer))
    {
        enet_initialize();
        main = Open(port);
        std::uint16_t unused;
        stranger = Open(unused);
        thread = std::thread([this] { Serve(); });
    }
    ~FakeStunServer()
    {
        stop = true;
        thread.join();
        enet_socket_destroy(main);
        enet_socket_destroy(stranger);
    }

    std::uint16_t port = 0;
    std::atomic<int> requests{0};

private:
    static ENetSocket Open(std::uint16_t& port)
    {
        ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        enet_socket_bind(s, &a);
        enet_socket_get_address(s, &a);
        port = a.port;
        return s;
    }
    void Serve()
    {
        while (!stop) {
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(main, &wait, 20) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE))
                continue;
            std::uint8_t data[512];
            ENetBuffer b{data, sizeof data};
            ENetAddress from{};
            int got = enet_socket_receive(main, &from, &b, 1);
            if (got != 20)
                continue;
            StunRequest request;
            std::copy(data, data + 20, request.begin());
            Reply reply = answer(requests++, request);
            if (reply.bytes.empty())
                continue;
            ENetBuffer out{reply.bytes.data(), reply.bytes.size()};
            enet_socket_send(reply.fromStranger ? stranger : main, &from, &out, 1);
        }
    }

    Answer answer;
    ENetSocket main, stranger;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// A query stops at its first good answer; it sends again when none came within the try's
// timeout, which a busy machine can exceed before the server thread answers.
void ExpectOneAnsweredTry(int requests)
{
    EXPECT_GE(requests, 1);
    EXPECT_LE(requests, 2);
}

TEST(StunQueryTest, AnswersTheMappedAddress)
{
    FakeStunServer server([](int, const StunRequest& r) {
        return FakeStunServer::Reply{Response(r, XorV4({(char)203, 0, 113, 77}, 51000))};
    });
    StunResult r = QueryStunServer("127.0.0.1", server.port, 0);
    EXPECT_EQ(r.address, "203.0.113.77");
    EXPECT_EQ(r.port, 51000);
    ExpectOneAnsweredTry(server.requests);
}

TEST(StunQueryTest, ForeignRepliesAreIgnoredAndTheQueryTriesOnceMore)
{
    struct Case {
        const char* name;
        std::function<FakeStunServer::Reply(const StunRequest&)> first;
    };
    const std::vector<Case> cases = {
        {"wrong transaction",
         [](const StunRequest& r) {
             StunRequest other = r;
             other[8] ^= 1;
             return FakeStunServer::Reply{Response(other, XorV4({6, 6, 6, 6}, 6))};
         }},
        {"wrong cookie",
         [](const StunRequest& r) {
             return FakeStunServer::Reply{Response(r, XorV4({6, 6, 6, 6}, 6), 0x0101, 1)};
         }},
        {"error type",
         [](const StunRequest& r) {
             return FakeStunServer::Reply{Response(r, XorV4({6, 6, 6, 6}, 6), 0x0111)};
         }},
        {"wrong sender",
         [](const StunRequest& r) {
             return FakeStunServer::Reply{Response(r, XorV4({6, 6, 6, 6}, 6)), true};
         }},
        {"short datagram", [](const StunRequest&) { return FakeStunServer::Reply{Bytes(12, 1)}; }},
    };
    for (const auto& c : cases) {
        FakeStunServer server([&c](int index, const StunRequest& r) {
            if (index == 0)
                return c.first(r);
            return FakeStunServer::Reply{Response(r, XorV4({10, 20, 30, 40}, 5000))};
        });
        StunResult r = QueryStunServer("127.0.0.1", server.port, 0);
        EXPECT_EQ(r.address, "10.20.30.40") << c.name;
        EXPECT_EQ(r.port, 5000) << c.name;
        EXPECT_EQ(server.requests, 2) << c.name;
    }
}

TEST(StunQueryTest, TwoBadRepliesGiveAnEmptyResult)
{
    FakeStunServer server(
        [](int, const StunRequest& r) { return FakeStunServer::Reply{Response(r, {}, 0x0111)}; });
    StunResult r = QueryStunServer("127.0.0.1", server.port, 0);
    EXPECT_EQ(r.address, "");
    EXPECT_EQ(r.port, 0);
    EXPECT_EQ(server.requests, 2);
}

TEST(StunQueryTest, LeavesFromTheGivenLocalPort)
{
    FakeStunServer server([](int, const StunRequest& r) {
        return FakeStunServer::Reply{Response(r, XorV4({1, 1, 1, 1}, 7))};
    });
    // A free port is found by binding and releasing it; a parallel test may take it before the
    // query binds it again, so a taken port is tried on another one.
    StunResult r;
    for (int attempt = 0; attempt < 10 && r.port == 0; ++attempt) {
        ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress a{};
        enet_socket_bind(probe, &a);
        enet_socket_get_address(probe, &a);
        enet_socket_destroy(probe);
        r = QueryStunServer("127.0.0.1", server.port, a.port);
    }
    EXPECT_EQ(r.address, "1.1.1.1");
    EXPECT_EQ(r.port, 7);

    // The port is held by a socket that does not share it: the address is still learned, but
    // the port of another socket's mapping is not reported.
    ENetSocket holder = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress h{};
    ASSERT_EQ(enet_socket_bind(holder, &h), 0);
    ASSERT_EQ(enet_socket_get_address(holder, &h), 0);
    StunResult taken = QueryStunServer("127.0.0.1", server.port, h.port);
    enet_socket_destroy(holder);
    EXPECT_EQ(taken.address, "1.1.1.1");
    EXPECT_EQ(taken.port, 0);
}

TEST(StunQueryTest, UnreachableServersGiveEmptyResultsAtOnce)
{
    for (const char* server : {"", "2001:db8::1", "::1"}) {
        StunResult r = QueryStunServer(server, kStunPort, 0);
        EXPECT_EQ(r.address, "") << server;
    }
}

TEST(StunClientTest, ProbesBothServersOnceAndReportsDone)
{
    FakeStunServer server([](int, const StunRequest& r) {
        return FakeStunServer::Reply{Response(r, XorV4({(char)192, 0, 2, 55}, 19532))};
    });
    StunClient client;
    client.ipv4Server = "127.0.0.1";
    client.ipv6Server = "";
    client.serverPort = server.port;
    EXPECT_FALSE(client.started);
    client.Start(0);
    client.Start(0);  // does nothing while the first probe runs
    while (!client.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto [v4, v6] = client.GetResults();
    EXPECT_EQ(v4.address, "192.0.2.55");
    EXPECT_EQ(v4.port, 19532);
    EXPECT_EQ(v6.address, "");
    ExpectOneAnsweredTry(server.requests);
}

}  // namespace
