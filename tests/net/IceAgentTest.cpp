// Two ICE agents in one process connecting over loopback host candidates, the loopback bridge
// between them, and the agent's event queue.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <nice/agent.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/IceAgent.h"
#include "net/IceBridge.h"

namespace {

using namespace std::chrono_literals;

// Two libnice states fold into one: CONNECTED and READY both become Connected, so code waiting for
// a link need not tell them apart. The last row feeds 99, a number that is no libnice state, to
// check that unknown values end up as Other.
TEST(IceStateTest, LibniceStatesMapOntoAgentStates)
{
    const std::pair<int, IceAgent::State> table[] = {
        {NICE_COMPONENT_STATE_DISCONNECTED, IceAgent::Closed},
        {NICE_COMPONENT_STATE_GATHERING, IceAgent::Gathering},
        {NICE_COMPONENT_STATE_CONNECTING, IceAgent::Connecting},
        {NICE_COMPONENT_STATE_CONNECTED, IceAgent::Connected},
        {NICE_COMPONENT_STATE_READY, IceAgent::Connected},
        {NICE_COMPONENT_STATE_FAILED, IceAgent::Failed},
        {NICE_COMPONENT_STATE_LAST, IceAgent::Other},
        {99, IceAgent::Other},
    };
    for (const auto& [nice, state] : table)
        EXPECT_EQ(IceStateFromNice(nice), state) << nice;
}

TEST(IceEventTest, QueuedEventsArriveInOrderInOnePoll)
{
    IceAgent agent;
    std::vector<std::string> seen;
    agent.onCandidate = [&](const std::string& c) { seen.push_back(c); };
    agent.onGatheringDone = [&] { seen.push_back("done"); };
    agent.onStateChanged = [&](IceAgent::State s) { seen.push_back("state " + std::to_string(s)); };
    // The events come from a second thread, as they would from a running agent. Joining it before
    // Poll means all five are queued by then, and `seen` is never touched by two threads at once.
    std::thread ice([&] {
        agent.QueueEvent({IceEvent::StateChange, IceAgent::Gathering, {}});
        for (const char* c : {"a=candidate:1", "a=candidate:2", "a=candidate:3"})
            agent.QueueEvent({IceEvent::LocalCandidate, 0, c});
        agent.QueueEvent({IceEvent::GatheringDone, 0, {}});
    });
    ice.join();
    agent.Poll();
    // "state 1" is the enumerator's number put through to_string, so giving Gathering another
    // value in IceAgent::State breaks this line.
    EXPECT_EQ(seen, (std::vector<std::string>{"state 1", "a=candidate:1", "a=candidate:2", "a=candidate:3",
                                              "done"}));
    EXPECT_EQ(agent.GetState(), IceAgent::Gathering);
    // A second Poll must find nothing: each event is handed out once.
    seen.clear();
    agent.Poll();
    EXPECT_TRUE(seen.empty());
}

TEST(IceEventTest, CallsBeforeStartDoNothing)
{
    IceAgent agent;
    EXPECT_FALSE(agent.IsStarted());
    EXPECT_EQ(agent.GetLocalUfrag(), "");
    EXPECT_EQ(agent.GetLocalPwd(), "");
    const std::uint8_t byte = 1;
    agent.Send(&byte, 1);
    // The lengths, 4 and 22 characters, are ones ICE accepts, so the call is not turned away for
    // its form alone.
    agent.SetRemoteCredentials("abcd", "0123456789012345678901");
    agent.AddRemoteCandidate("a=candidate:1 1 UDP 1 127.0.0.1 9 typ host");
    agent.Stop();
    EXPECT_EQ(agent.GetState(), IceAgent::Closed);
}

TEST(IceEventTest, DataHandOverIsDroppedOnceCleared)
{
    IceAgent agent;
    int calls = 0;
    // Data does not wait for Poll: the handler has run by the time DeliverData returns. The first
    // byte is counted and the one after ClearDataHandler is not, which leaves 1.
    agent.SetDataHandler([&](const std::uint8_t*, std::size_t) { ++calls; });
    const std::uint8_t byte = 7;
    agent.DeliverData(&byte, 1);
    agent.ClearDataHandler();
    agent.DeliverData(&byte, 1);
    EXPECT_EQ(calls, 1);
}

// A UDP socket on loopback standing in for ENet on one side of the bridge.
struct Endpoint {
    // Takes the int that IceBridge::Create returns. The socket is not owned: there is no
    // destructor, so each test destroys it itself.
    explicit Endpoint(int socket) : socket(static_cast<ENetSocket>(socket)) {}
    void SendTo(std::uint16_t port, const std::string& text)
    {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        // ENetBuffer holds a non-const pointer, but sending only reads from it.
        ENetBuffer b{const_cast<char*>(text.data()), text.size()};
        enet_socket_send(socket, &to, &b, 1);
    }
    // Gives "" both when nothing is waiting and on an error. The socket has to be non-blocking, or
    // callers that expect "" would hang here.
    std::string Receive()
    {
        char data[2048];
        ENetBuffer b{data, sizeof data};
        ENetAddress from{};
        int got = enet_socket_receive(socket, &from, &b, 1);
        return got > 0 ? std::string(data, static_cast<std::size_t>(got)) : std::string();
    }
    ENetSocket socket;
};

// One agent and what its callbacks reported. The callbacks capture `this`, so a Side must stay
// where it is once started.
struct Side {
    IceAgent agent;
    std::vector<std::string> candidates;
    bool gathered = false;
    IceAgent::State state = IceAgent::Closed;

    void Start()
    {
        agent.onCandidate = [this](const std::string& c) { candidates.push_back(c); };
        agent.onGatheringDone = [this] { gathered = true; };
        agent.onStateChanged = [this](IceAgent::State s) { state = s; };
        IceConfig config;
        config.localAddresses = {"127.0.0.1"};  // no traffic beyond loopback
        // A failed ASSERT leaves only Start, not the test that called it.
        ASSERT_TRUE(agent.Start(config));
        EXPECT_FALSE(agent.Start(config));
    }
};

// Callbacks run inside Poll, so what `done` looks at changes only while this loop turns. The limit
// counts sleeps and not real time: 10000 ms is 2000 rounds of 5 ms, which can take longer on a
// busy machine.
template <class Done> bool PollUntil(Side& a, Side& b, Done done, int limitMs = 10000)
{
    for (int waited = 0; waited < limitMs; waited += 5) {
        a.agent.Poll();
        b.agent.Poll();
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(IceConnectTest, TwoAgentsConnectOverLoopbackAndTheBridgesCarryDatagrams)
{
    Side host, client;
    host.Start();
    client.Start();
    // The credentials exist right after Start, before gathering has finished.
    EXPECT_EQ(host.agent.GetLocalUfrag().empty(), false);
    EXPECT_GE(host.agent.GetLocalPwd().size(), 22u);

    ASSERT_TRUE(PollUntil(host, client, [&] { return host.gathered && client.gathered; }));
    ASSERT_FALSE(host.candidates.empty());
    for (const auto& c : host.candidates) {
        EXPECT_EQ(c.rfind("a=candidate:", 0), 0u) << c;
        EXPECT_NE(c.find(" 127.0.0.1 "), std::string::npos) << c;
    }

    host.agent.SetRemoteCredentials(client.agent.GetLocalUfrag(), client.agent.GetLocalPwd());
    client.agent.SetRemoteCredentials(host.agent.GetLocalUfrag(), host.agent.GetLocalPwd());
    for (const auto& c : client.candidates)
        host.agent.AddRemoteCandidate(c);
    // The host was given lines with "a=" and the client gets them without, "a=candidate:1"
    // becoming "candidate:1", so both spellings have to work for the link to come up.
    for (const auto& c : host.candidates)
        client.agent.AddRemoteCandidate(c.substr(2));  // "candidate:..." too
    // A malformed candidate must not disturb the connection made below.
    host.agent.AddRemoteCandidate("a=candidate:garbage");
    host.agent.SetRemoteGatheringDone();
    client.agent.SetRemoteGatheringDone();

    ASSERT_TRUE(
        PollUntil(host, client,
                  [&] { return host.state == IceAgent::Connected && client.state == IceAgent::Connected; }))
        << "host " << host.state << " client " << client.state;

    IceBridge hostBridge, clientBridge;
    int hostEnet = hostBridge.Create(host.agent);
    int clientEnet = clientBridge.Create(client.agent);
    ASSERT_GE(hostEnet, 0);
    ASSERT_GE(clientEnet, 0);
    EXPECT_NE(clientBridge.Port(), 0);
    Endpoint hostEnd(hostEnet), clientEnd(clientEnet);

    // Sends once and then pumps only the sender's bridge for up to 400 rounds of 5 ms; the far end
    // needs no Pump to pass a datagram on. It returns the first datagram found, so a stray one
    // left from earlier would show up as a mismatch.
    auto carry = [&](Endpoint& from, IceBridge& fromBridge, Endpoint& to, const std::string& text) {
        from.SendTo(fromBridge.Port(), text);
        for (int i = 0; i < 400; ++i) {
            fromBridge.Pump();
            std::string got = to.Receive();
            if (!got.empty())
                return got;
            std::this_thread::sleep_for(5ms);
        }
        return std::string();
    };
    // The client's "ENet" talks to its own bridge end; the datagram comes out at the host's
    // ENet end, and the answer goes back the same way.
    EXPECT_EQ(carry(clientEnd, clientBridge, hostEnd, "hello host"), "hello host");
    EXPECT_EQ(carry(hostEnd, hostBridge, clientEnd, "hello client"), "hello client");
    std::string big(1200, 'x');
    EXPECT_EQ(carry(clientEnd, clientBridge, hostEnd, big), big);

    // A stranger's datagram to the bridge end does not go out over ICE.
    Endpoint stranger(static_cast<int>(enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM)));
    stranger.SendTo(clientBridge.Port(), "injected");
    // Gives the datagram time to arrive, so that Pump really has it to turn away.
    std::this_thread::sleep_for(20ms);
    clientBridge.Pump();
    // Had "injected" gone through, it would come out ahead of "after" and fail this comparison.
    EXPECT_EQ(carry(clientEnd, clientBridge, hostEnd, "after"), "after");
    enet_socket_destroy(stranger.socket);

    // After Close nothing received over ICE reaches the host's ENet end any more.
    hostBridge.Close();
    EXPECT_EQ(hostBridge.Port(), 0);
    clientEnd.SendTo(clientBridge.Port(), "dropped");
    // Pumping for about 100 ms gives the client's side every chance to send, so the silence
    // checked next comes from the closed host bridge.
    for (int i = 0; i < 20; ++i) {
        clientBridge.Pump();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(hostEnd.Receive(), "");
    enet_socket_destroy(static_cast<ENetSocket>(hostEnet));  // ENet would own it
    enet_socket_destroy(static_cast<ENetSocket>(clientEnet));
}

TEST(IceBridgeTest, BridgeOutlivingItsAgentClosesSafely)
{
    auto agent = std::make_unique<IceAgent>();
    IceBridge bridge;
    int enetEnd = bridge.Create(*agent);
    ASSERT_GE(enetEnd, 0);
    // The bridge was created with a reference to this agent, so Pump and Close now have to manage
    // without it.
    agent.reset();  // the owner destroys the agent first
    bridge.Pump();
    bridge.Close();
    enet_socket_destroy(static_cast<ENetSocket>(enetEnd));
}

TEST(IceAgentTest, StopEndsTheAgentAndItsThread)
{
    Side side;
    side.Start();
    side.agent.Stop();
    EXPECT_FALSE(side.agent.IsStarted());
    // Closed is visible at once, without a Poll after Stop.
    EXPECT_EQ(side.agent.GetState(), IceAgent::Closed);
    EXPECT_EQ(side.agent.GetLocalUfrag(), "");
    // Stopping a stopped agent is allowed.
    side.agent.Stop();
}

}  // namespace
