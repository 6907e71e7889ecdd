/*
 * Runs a libnice agent on its own thread and connects it to the owner's thread. Candidates, state
 * changes and the end of gathering are queued under the mutex, and their callbacks run when the
 * owner calls Poll. Received data skips the queue and reaches the data handler directly on the
 * agent's thread. Start builds the agent and begins gathering; remote credentials and candidates
 * are ignored until it has succeeded. Stop ends the thread before it releases anything that thread
 * uses.
 */
#include "net/IceAgent.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <nice/agent.h>

#include <thread>
#include <utility>

// Everything that lives from Start to Stop. The thread runs the loop, the loop serves the context,
// and the agent does its work on that context, so the thread has to end before the others are
// released.
struct IceAgent::Impl {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    NiceAgent* agent = nullptr;
    guint stream = 0;
    std::thread thread;
};

// Connected and ready both become Connected, so the owner can be told Connected twice in a row.
IceAgent::State IceStateFromNice(int niceState)
{
    switch (niceState) {
    case NICE_COMPONENT_STATE_DISCONNECTED: return IceAgent::Closed;
    case NICE_COMPONENT_STATE_GATHERING: return IceAgent::Gathering;
    case NICE_COMPONENT_STATE_CONNECTING: return IceAgent::Connecting;
    case NICE_COMPONENT_STATE_CONNECTED:
    case NICE_COMPONENT_STATE_READY: return IceAgent::Connected;
    case NICE_COMPONENT_STATE_FAILED: return IceAgent::Failed;
    default: return IceAgent::Other;
    }
}

namespace {

// Signal handlers and the receive callback run on the agent's own thread.
void OnNiceCandidate(NiceAgent* agent, NiceCandidate* candidate, gpointer self)
{
    gchar* sdp = nice_agent_generate_local_candidate_sdp(agent, candidate);
    if (!sdp)
        return;
    IceEvent event;
    event.kind = IceEvent::LocalCandidate;
    // The text is copied into the event because libnice allocated it and it is freed on the next
    // line.
    event.candidate = sdp;
    g_free(sdp);
    static_cast<IceAgent*>(self)->QueueEvent(std::move(event));
}

void OnNiceGatheringDone(NiceAgent*, guint, gpointer self)
{
    IceEvent event;
    event.kind = IceEvent::GatheringDone;
    static_cast<IceAgent*>(self)->QueueEvent(std::move(event));
}

void OnNiceStateChanged(NiceAgent*, guint, guint, guint state, gpointer self)
{
    IceEvent event;
    event.kind = IceEvent::StateChange;
    event.state = static_cast<std::uint8_t>(IceStateFromNice(static_cast<int>(state)));
    static_cast<IceAgent*>(self)->QueueEvent(std::move(event));
}

// The bytes are handed on within this call and not queued, so a handler that wants to keep them
// has to copy them.
void OnNiceReceive(NiceAgent*, guint, guint, guint length, gchar* data, gpointer self)
{
    static_cast<IceAgent*>(self)->DeliverData(reinterpret_cast<const std::uint8_t*>(data), length);
}

// libnice takes the STUN and TURN servers as addresses: names are resolved here (IPv4).
std::string ResolveIpv4(const std::string& name)
{
    if (name.empty())
        return {};
    // The lookup blocks the thread that called Start. A name that does not resolve gives an empty
    // text, and Start then goes on without that server.
    ENetAddress address{};
    if (enet_address_set_host(&address, name.c_str()) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address.host, text, sizeof text))
        return {};
    return text;
}

}  // namespace

IceAgent::IceAgent() = default;

IceAgent::~IceAgent()
{
    // Stop joins the agent's thread, so nothing can queue events or deliver data while the rest is
    // cleared.
    Stop();
    std::lock_guard<std::mutex> lock(mutex);
    onData = nullptr;
    events.clear();
}

bool IceAgent::IsStarted() const { return impl && impl->agent; }

// Returns false when already started. A failed Start releases what it made and leaves impl empty,
// so it can be tried again.
bool IceAgent::Start(const IceConfig& config)
{
    if (impl)
        return false;
    auto created = std::make_unique<Impl>();
    created->context = g_main_context_new();
    created->loop = g_main_loop_new(created->context, FALSE);
    created->agent =
        nice_agent_new_full(created->context, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_ICE_TRICKLE);
    if (!created->agent) {
        g_main_loop_unref(created->loop);
        g_main_context_unref(created->context);
        return false;
    }
    NiceAgent* agent = created->agent;
    // UDP only, no port mapping requests to the router.
    g_object_set(agent, "upnp", FALSE, "ice-tcp", FALSE, "ice-udp", TRUE, "controlling-mode", TRUE, nullptr);
    std::string stun = ResolveIpv4(config.stunHost);
    if (!stun.empty())
        g_object_set(agent, "stun-server", stun.c_str(), "stun-server-port", guint(config.stunPort), nullptr);
    // Texts that are not addresses are skipped. When none is added, libnice gathers on the local
    // interfaces it finds itself, so this has to happen before gathering starts.
    for (const std::string& text : config.localAddresses) {
        NiceAddress address;
        nice_address_init(&address);
        if (nice_address_set_from_string(&address, text.c_str()))
            nice_agent_add_local_address(agent, &address);
    }
    // The stream has a single component, hence the component id 1 in the calls that follow. A
    // stream id of 0 means failure.
    created->stream = nice_agent_add_stream(agent, 1);
    if (created->stream == 0) {
        g_object_unref(agent);
        g_main_loop_unref(created->loop);
        g_main_context_unref(created->context);
        return false;
    }
    // Relay settings belong to a stream, unlike the STUN server, which is a property of the agent,
    // so they have to wait for the stream id.
    if (!config.turnHost.empty()) {
        std::string turn = ResolveIpv4(config.turnHost);
        if (!turn.empty())
            nice_agent_set_relay_info(agent, created->stream, 1, turn.c_str(), config.turnPort,
                                      config.turnUser.c_str(), config.turnPassword.c_str(),
                                      NICE_RELAY_TYPE_TURN_UDP);
    }
    // The handlers are connected before gathering begins; otherwise the first candidates could
    // pass unseen.
    g_signal_connect(agent, "new-candidate-full", G_CALLBACK(OnNiceCandidate), this);
    g_signal_connect(agent, "candidate-gathering-done", G_CALLBACK(OnNiceGatheringDone), this);
    g_signal_connect(agent, "component-state-changed", G_CALLBACK(OnNiceStateChanged), this);
    nice_agent_attach_recv(agent, created->stream, 1, created->context, OnNiceReceive, this);
    impl = std::move(created);
    GMainLoop* loop = impl->loop;
    impl->thread = std::thread([loop] { g_main_loop_run(loop); });
    nice_agent_gather_candidates(agent, impl->stream);
    return true;
}

void IceAgent::Stop()
{
    if (!impl) {
        state = Closed;
        return;
    }
    // Quit from inside the loop, so a loop that has not begun running yet still ends.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        impl->loop, nullptr);
    g_source_attach(quit, impl->context);
    g_source_unref(quit);
    // After the join no callback can run, so the teardown below has the agent to itself. Stop must
    // not be called from the data handler, which runs on the very thread being joined.
    if (impl->thread.joinable())
        impl->thread.join();
    if (impl->agent) {
        g_signal_handlers_disconnect_by_data(impl->agent, this);
        nice_agent_attach_recv(impl->agent, impl->stream, 1, impl->context, nullptr, nullptr);
        nice_agent_remove_stream(impl->agent, impl->stream);
        g_object_unref(impl->agent);
    }
    // Let the context release what the agent left queued on it.
    while (g_main_context_iteration(impl->context, FALSE)) {}
    g_main_loop_unref(impl->loop);
    g_main_context_unref(impl->context);
    impl.reset();
    state = Closed;
}

void IceAgent::Poll()
{
    std::vector<IceEvent> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Swapping keeps the lock short and leaves it free while the callbacks run, so the agent's
        // thread can go on queueing. Events that arrive meanwhile wait for the next Poll.
        taken.swap(events);
    }
    for (IceEvent& event : taken) {
        switch (event.kind) {
        case IceEvent::StateChange:
            state = static_cast<State>(event.state);
            if (onStateChanged)
                onStateChanged(state);
            break;
        case IceEvent::LocalCandidate:
            if (onCandidate)
                onCandidate(event.candidate);
            break;
        case IceEvent::GatheringDone:
            if (onGatheringDone)
                onGatheringDone();
            break;
        }
    }
}

std::string IceAgent::GetLocalUfrag() const
{
    if (!IsStarted())
        return {};
    gchar* ufrag = nullptr;
    gchar* pwd = nullptr;
    std::string out;
    if (nice_agent_get_local_credentials(impl->agent, impl->stream, &ufrag, &pwd) && ufrag)
        out = ufrag;
    // Both strings belong to the caller whichever one was wanted, and g_free accepts null.
    g_free(ufrag);
    g_free(pwd);
    return out;
}

std::string IceAgent::GetLocalPwd() const
{
    if (!IsStarted())
        return {};
    gchar* ufrag = nullptr;
    gchar* pwd = nullptr;
    std::string out;
    if (nice_agent_get_local_credentials(impl->agent, impl->stream, &ufrag, &pwd) && pwd)
        out = pwd;
    g_free(ufrag);
    g_free(pwd);
    return out;
}

void IceAgent::SetRemoteCredentials(const std::string& ufrag, const std::string& pwd)
{
    if (!IsStarted() || ufrag.empty() || pwd.empty())
        return;
    nice_agent_set_remote_credentials(impl->agent, impl->stream, ufrag.c_str(), pwd.c_str());
}

void IceAgent::AddRemoteCandidate(const std::string& text)
{
    if (!IsStarted())
        return;
    std::string line = text;
    // libnice's parser expects an SDP attribute line: "candidate:1 1 UDP ..." with a line end
    // becomes "a=candidate:1 1 UDP ..." without one. Text that already begins with "a=" passes
    // unchanged.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.rfind("candidate:", 0) == 0)
        line = "a=" + line;
    // c_str would end at an embedded zero byte, so such text is dropped and not parsed in part.
    if (line.find('\0') != std::string::npos)
        return;
    NiceCandidate* candidate = nice_agent_parse_remote_candidate_sdp(impl->agent, impl->stream, line.c_str());
    if (!candidate)
        return;
    candidate->component_id = 1;
    GSList* list = g_slist_append(nullptr, candidate);
    nice_agent_set_remote_candidates(impl->agent, impl->stream, 1, list);
    // Frees the list cell and the candidate together; libnice does not take ownership of either.
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
}

void IceAgent::SetRemoteGatheringDone()
{
    if (!IsStarted())
        return;
    nice_agent_peer_candidate_gathering_done(impl->agent, impl->stream);
}

void IceAgent::Send(const std::uint8_t* data, std::size_t size)
{
    if (!IsStarted() || !data || size == 0)
        return;
    nice_agent_send(impl->agent, impl->stream, 1, static_cast<guint>(size),
                    reinterpret_cast<const gchar*>(data));
}

void IceAgent::SetDataHandler(DataHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    onData = std::move(handler);
}

void IceAgent::ClearDataHandler()
{
    // Waits for a delivery in progress, so once this returns the old handler is neither running
    // nor called again.
    std::lock_guard<std::mutex> lock(mutex);
    onData = nullptr;
}

// Takes no lock, because these callbacks are used only by Poll; call it on the thread that polls.
void IceAgent::ClearEventCallbacks()
{
    onStateChanged = nullptr;
    onCandidate = nullptr;
    onGatheringDone = nullptr;
}

void IceAgent::QueueEvent(IceEvent event)
{
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(event));
}

void IceAgent::DeliverData(const std::uint8_t* data, std::size_t size)
{
    // The handler runs with the mutex held. It must not call Poll, SetDataHandler or
    // ClearDataHandler, which lock the same non-recursive mutex, and a slow handler delays them.
    std::lock_guard<std::mutex> lock(mutex);
    if (onData)
        onData(data, size);
}
