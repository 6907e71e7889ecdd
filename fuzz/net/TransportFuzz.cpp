// libFuzzer entry for the transport's receive path: every message of the input goes through
// NetTransport::HandlePacket with every callback installed, each of which reads all it is given.
// Seeds are exchanges made by the transport's own encoders.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/net/NetFuzzSupport.h"
#include "net/NetMessages.h"
#include "net/Transport.h"

namespace {

// Volatile, so the compiler must keep the stores and with them the reads that feed them.
volatile uint32_t sink;

// Reads every byte of the range, so that under a sanitizer a callback given a wrong pointer or
// length fails here. A size of 0 reads nothing, whatever the pointer.
void Touch(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += p[i];
    sink = sink + sum;
}

// The callbacks capture nothing and write only to the global sink, so they stay valid for as long
// as the transport lives.
void Install(NetTransport& t)
{
    t.onInput = [](uint32_t frame, uint8_t input) { sink = frame + input; };
    // An input is one byte, so the count is also the byte length to read.
    t.onInputBatch = [](uint8_t, uint32_t, uint8_t count, const uint8_t* inputs, uint32_t) {
        Touch(inputs, count);
    };
    t.onHello = [](uint32_t seed, uint32_t hash) { sink = seed ^ hash; };
    t.onChecksum = [](uint8_t, uint32_t frame, uint32_t value) { sink = frame ^ value; };
    // Covers the whole struct, including the bytes of the name after its terminator.
    t.onPlayerInfo = [](const NetTransport::PlayerInfo& info) { Touch(&info, sizeof info); };
    t.onMatchSettings = [](const NetTransport::MatchSettingsData& m) { Touch(&m, sizeof m); };
    t.onMapData = [](const uint8_t* data, size_t size) { Touch(data, size); };
    t.onReady = [](bool ready) { sink = ready; };
    t.onLevelChoice = [](bool random, const std::string& name) {
        Touch(name.data(), name.size());
        sink = random;
    };
    t.onTcInfo = [](uint32_t hash, const std::string& name) {
        Touch(name.data(), name.size());
        sink = hash;
    };
    t.onTcRequest = [](bool send) { sink = send; };
    t.onTcData = [](const uint8_t* data, size_t size) { Touch(data, size); };
    // Assigned from right to left: one lambda ends up in all four callbacks.
    t.onPause = t.onResume = t.onEndMatch = t.onDisconnect = [] { sink = 1; };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        NetTransport::PlayerInfo info;
        info.weapons[0] = 3;
        info.color = 41;
        std::snprintf(info.name, sizeof info.name, "player two");
        NetTransport::MatchSettingsData m;
        m.lives = 15;
        m.blood = 100;
        m.inputDelay = 2;
        const uint8_t inputs[4] = {1, 2, 4, 8};
        std::vector<uint8_t> exchange;
        fuzz::AppendMessage(exchange, NetTransport::EncodeHello(77, 1234));
        fuzz::AppendMessage(exchange, NetTransport::EncodePlayerInfo(info));
        fuzz::AppendMessage(exchange, NetTransport::EncodeMatchSettings(m));
        fuzz::AppendMessage(exchange, NetTransport::EncodeTcInfo(99, "quarndell"));
        fuzz::AppendMessage(exchange, NetTransport::EncodeLevelChoice(false, "cave.lev"));
        // Three arbitrary bytes will do as a map, since the onMapData installed here only sums
        // them and unpacks nothing.
        fuzz::AppendMessage(exchange, NetTransport::EncodeBlobMessage(NetMsgMapData, {1, 2, 3}));
        // The 4 must match the length of inputs, as the encoder gets only a pointer to them.
        fuzz::AppendMessage(exchange, NetTransport::EncodeInputBatch(1, 100, 4, 0, inputs));
        fuzz::AppendMessage(exchange, NetTransport::EncodeChecksum(1, 1050, 0xdeadbeef));
        fuzz::WriteSeed("exchange.bin", exchange);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    // Shared by all inputs, so whatever state HandlePacket leaves in the transport is still there
    // for the next one.
    static NetTransport transport;
    // The comma expression runs Install during the static's initialization, thus once, on the
    // first call and before any packet is handled. The value true only gives the static something
    // to hold.
    static const bool installed = (Install(transport), true);
    (void)installed;
    fuzz::ForEachMessage(data, size, [](const uint8_t* m, size_t n) { transport.HandlePacket(m, n); });
    return 0;
}
