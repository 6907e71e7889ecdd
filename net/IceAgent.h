#pragma once
// One ICE agent (libnice, with its own GLib main loop on its own thread): gathers local
// candidates, takes the peer's credentials and candidates, and once connected sends and
// receives datagrams. Candidate, gathering and state events are queued under the mutex by the
// ICE thread and delivered on the main thread by Poll; received data goes to `onData` at once,
// on the ICE thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/Transport.h"

struct IceConfig {
    std::string stunHost;  // empty: no STUN server
    std::uint16_t stunPort = 19302;
    std::string turnHost;  // empty: no relay
    std::uint16_t turnPort = 3478;
    std::string turnUser;
    std::string turnPassword;
    // Local addresses to gather host candidates on (IPv4 literals); empty: every interface.
    std::vector<std::string> localAddresses;
};

struct IceEvent {
    enum Kind : std::uint8_t { StateChange = 0, LocalCandidate = 1, GatheringDone = 2 };
    Kind kind = StateChange;
    std::uint8_t state = 0;
    std::string candidate;
};

class IceAgent : public NetIceAgentBase {
public:
    enum State : int { Other = 0, Gathering = 1, Connecting = 2, Connected = 3, Failed = 4, Closed = 5 };
    using DataHandler = std::function<void(const std::uint8_t* data, std::size_t size)>;

    // Run on the main thread by Poll.
    std::function<void(State)> onStateChanged;
    std::function<void(const std::string& candidate)> onCandidate;
    std::function<void()> onGatheringDone;

    IceAgent();
    ~IceAgent() override;
    IceAgent(const IceAgent&) = delete;
    IceAgent& operator=(const IceAgent&) = delete;

    // Once only: creates the agent and its thread and starts gathering. False when the agent
    // could not be created (or was started before).
    bool Start(const IceConfig& config);
    // Delivers the queued events in arrival order.
    void Poll() override;
    std::string GetLocalUfrag() const;
    std::string GetLocalPwd() const;
    void SetRemoteCredentials(const std::string& ufrag, const std::string& pwd);
    // One remote candidate line ("a=candidate:..." or "candidate:..."); malformed ones are dropped.
    void AddRemoteCandidate(const std::string& candidate);
    // The peer sent all its candidates: checks may now end in failure.
    void SetRemoteGatheringDone();
    void Send(const std::uint8_t* data, std::size_t size);
    // Ends the agent and its thread; state Closed.
    void Stop();

    // The receive hand-over; installing, clearing and calling it are serialised by the mutex.
    void SetDataHandler(DataHandler handler);
    void ClearDataHandler();
    // Drops the state, candidate and gathering callbacks (the data hand-over stays).
    void ClearEventCallbacks();

    // Expires when the agent is destroyed (the bridge may outlive it).
    std::weak_ptr<const void> Lifetime() const { return alive; }

    bool IsStarted() const;
    State GetState() const { return state; }

    // The ICE thread's side: queue one event / hand one received datagram over.
    void QueueEvent(IceEvent event);
    void DeliverData(const std::uint8_t* data, std::size_t size);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
    State state = Closed;
    mutable std::mutex mutex;
    std::vector<IceEvent> events;
    DataHandler onData;
    std::shared_ptr<const void> alive = std::make_shared<int>(0);
};

// libnice's component state as an IceAgent::State.
IceAgent::State IceStateFromNice(int niceState);
