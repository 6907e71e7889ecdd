// libFuzzer entry for the network session: a host (first byte even) or a client (odd) receives
// the input's messages through its transport's receive path, as from a peer, and reaches every
// state the messages lead to: handshake, TC and level transfer, the match with the rollback
// controller, between matches. One-byte messages 0xF0..0xF5 are local actions instead.
// Seeds are whole exchanges made by the transport's encoders and the blob writers.
#include <stdexcept>

#include "fuzz/net/NetFuzzSupport.h"
#include "fuzz/tc/TcFuzzSupport.h"
#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "net/Blob.h"
#include "net/NetMessages.h"
#include "net/NetSession.h"
#include "net/Transport.h"

namespace {

FsNode TcFolder() { return MakeMemoryFsRoot(fuzz::BundledTcFiles()); }

void LocalAction(NetSession& s, uint8_t action)
{
    switch (action) {
    case 0xF0: s.OnConnected(); break;
    case 0xF1: s.ToggleReady(); break;
    case 0xF2: s.FinishMatch(); break;
    case 0xF3: s.StartRematch(); break;
    case 0xF4: s.SetNextLevel(true, ""); break;
    default:
        if (NetMatchController* c = s.ActiveController())
            for (int i = 0; i < 20; ++i)
                c->Process();
        break;
    }
}

std::vector<uint8_t> Exchange(bool client)
{
    Settings s;
    NetTransport::PlayerInfo info;
    info.weapons[0] = 1;
    info.color = 41;
    std::snprintf(info.name, sizeof info.name, "peer");
    NetTransport::MatchSettingsData m;
    m.lives = 3;
    m.blood = 100;
    m.timeToLose = 600;
    m.flagsToWin = 20;
    m.inputDelay = 1;
    m.zoneTimeout = 30;
    m.bloodParticleMax = 700;
    std::vector<uint8_t> out{uint8_t(client ? 1 : 0)};
    fuzz::AppendMessage(out, {0xF0});
    fuzz::AppendMessage(out, NetTransport::EncodeHello(1234, 0));
    fuzz::AppendMessage(out, NetTransport::EncodePlayerInfo(info));
    if (client) {
        fuzz::AppendMessage(out, NetTransport::EncodeMatchSettings(m));
        fuzz::AppendMessage(out, NetTransport::EncodeTcInfo(HashDirectoryTree(TcFolder()), s.tc));
        Game game(fuzz::BundledCommon(), std::make_shared<Settings>(s), std::make_shared<NullSoundPlayer>(),
                  false, 5);
        game.level.GenerateRandom(*game.common, s, game.rand);
        fuzz::AppendMessage(
            out, NetTransport::EncodeBlobMessage(NetMsgMapData, PackLevelBlob(game.level, game.rand)));
    } else {
        fuzz::AppendMessage(out, {NetMsgTcRequest, 0});
    }
    const uint8_t inputs[8] = {16, 16, 20, 20, 0, 1, 2, 4};
    fuzz::AppendMessage(out, NetTransport::EncodeInputBatch(0, 0, 8, 0, inputs));
    fuzz::AppendMessage(out, {0xF5});
    fuzz::AppendMessage(out, NetTransport::EncodeChecksum(0, 0, 0));
    fuzz::AppendMessage(out, {0xF2});
    fuzz::AppendMessage(out, {NetMsgReady, 1});
    fuzz::AppendMessage(out, {0xF1});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        fuzz::WriteSeed("host.bin", Exchange(false));
        fuzz::WriteSeed("client.bin", Exchange(true));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size == 0)
        return 0;
    static const auto common = fuzz::BundledCommon();
    static const FsNode folder = TcFolder();
    NetSession session(common, std::make_shared<Settings>(), folder);
    if (data[0] & 1) {
        session.role = 1;
        session.state = NetSessionState::Waiting;
    } else {
        session.HostOverTransport(NetTransport());
    }
    try {
        fuzz::ForEachMessage(data + 1, size - 1, [&](const uint8_t* m, size_t n) {
            if (n == 1 && m[0] >= 0xF0)
                LocalAction(session, m[0]);
            else
                session.transport.HandlePacket(m, n);
            session.Poll();
        });
    } catch (const std::runtime_error&) {
        // A level blob whose random state does not read raises, as documented.
    }
    return 0;
}
