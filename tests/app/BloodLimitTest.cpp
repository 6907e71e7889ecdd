// The TC's BloodLimit bounds the `blood` setting wherever settings meet a TC: the settings file at
// start-up, a loaded setup, a replay's header and settings records, the host's match settings
// and a TC change. Each source below brings in blood 10,000,000 into the running program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/FrontEnd.h"
#include "app/Startup.h"
#include "config/Settings.h"
#include "control/ReplayFile.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "net/Blob.h"
#include "net/NetSession.h"
#include "platform/Events.h"
#include "tc/Common.h"
#include "tests/game/GameTestCommon.h"
#include "tests/io/TempDir.h"
#include "ui/FileSelector.h"
#include "ui/MainMenu.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole program in-process on a temporary config root and lets a script act in one of its
// frames, where the settings and the TC are already loaded. RunOnce drives the run and ends it
// with a quit event. The first test's script only reads what start-up left behind; the second
// one's walks a table of sources, each bringing in its blood by its own path and returning the
// value that results. Those sources share one front end, so the TC change stands last: after it a
// lower limit is in force.
constexpr int kHostileBlood = 10000000;
constexpr int kLowLimit = 40;  // BloodLimit of the copy of the TC named "lowblood"

// Keeps a reference, so the vector must outlive the writer; in return the bytes stay with the
// caller once the replay writer has destroyed this object.
class VectorWriter : public io::Writer {
public:
    explicit VectorWriter(std::vector<uint8_t>& out) : out(out) {}
    void Write(const void* b, uint64_t n) override
    {
        out.insert(out.end(), (const uint8_t*)b, (const uint8_t*)b + n);
    }
    void Put(uint8_t b) override { out.push_back(b); }
    void Flush() override {}

private:
    std::vector<uint8_t>& out;
};

// A two-frame replay of a match over `common` whose blood is hostile in the header or, from the
// second frame on, in a settings record; returns the blood the played replay ends with.
int ReplayBlood(const std::shared_ptr<Common>& appCommon, bool inHeader)
{
    auto common = std::make_shared<Common>(*appCommon);  // the test match adjusts spawn constants
    gametest::TestMatch match(3, 120, 90, common);
    // Set before WriteHeader, so the header itself carries the hostile value. In the other case
    // the header holds the match's own blood.
    if (inHeader)
        match.settings->blood = kHostileBlood;
    std::vector<uint8_t> file;
    {
        ReplayWriter writer(std::make_unique<VectorWriter>(file));
        writer.WriteHeader(*match.game);
        for (int f = 0; f < 2; ++f) {
            if (f == 1) {
                // The change has to fall between these two calls: the first notes the settings as
                // they were, the second finds the difference and records it. Frame 0 is therefore
                // written without it.
                writer.RememberSettings();
                match.settings->blood = kHostileBlood;
                writer.DetectSettingsChanges();
            }
            match.SetControls(f);
            writer.WriteFrame();
            match.game->ProcessFrame();
        }
        writer.Close();
    }
    // The inner scope has ended the writer, which refers to this vector, before the bytes are
    // moved out of it.
    ReplayReader reader(std::make_unique<OwnedMemReader>(std::move(file)));
    std::unique_ptr<Game> game = reader.ReadHeader(common, std::make_shared<NullSoundPlayer>());
    if (inHeader)
        return game->settings->blood;
    reader.game = game.get();
    // Reading before processing mirrors the order in which the frames were written. The settings
    // record is met in the second pass, so both frames have to be read.
    for (int f = 0; f < 2 && reader.ReadFrame(); ++f)
        game->ProcessFrame();
    return game->settings->blood;
}

// A client whose host sends hostile match settings; returns its blood once the match started.
int HostBlood(AppFrontEnd& fe, const std::string& tcFolder)
{
    // A copy, so that what the host sends does not change the front end's settings for the sources
    // that follow.
    auto settings = std::make_shared<Settings>(*fe.settings);
    NetSession client(fe.common, settings, NodeFromNativePath(tcFolder));
    client.role = 1;
    // Starting from the client's own settings leaves blood as the one value the host changes.
    NetTransport::MatchSettingsData m = NetSession::MakeMatchSettings(*settings);
    m.blood = kHostileBlood;
    NetTransport::PlayerInfo host;
    std::strcpy(host.name, "host");
    host.weapons[0] = host.weapons[1] = host.weapons[2] = host.weapons[3] = host.weapons[4] = 1;
    // The session's callbacks are called directly, with no transport behind them. The TC info
    // repeats the client's own hash and TC name, so the two sides agree on the TC.
    client.OnConnected();
    client.OnPlayerInfo(host);
    client.OnMatchSettings(m);
    client.OnTcInfo(client.GetTcHash(), settings->tc);
    // This game only supplies a generated level and its random state for the map blob.
    Game g(fe.common, settings, std::make_shared<NullSoundPlayer>(), false, 9);
    g.level.GenerateRandom(*fe.common, *settings, g.rand);
    const std::vector<uint8_t> blob = PackLevelBlob(g.level, g.rand);
    client.OnMapData(blob.data(), blob.size());
    client.OnHello(1, 0);
    // Shows that the whole sequence was accepted; a session stuck earlier would make the blood
    // returned below meaningless.
    EXPECT_EQ(client.state, NetSessionState::InGame);
    return settings->blood;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // An ofstream does not create missing folders.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program on `root`, calls `script` once in its first frame, then quits.
void RunOnce(TempDir& root, const std::function<void(AppFrontEnd&)>& script)
{
    // A quit left in the queue by an earlier test would end this run too soon.
    platform::ClearPushedEvents();
    bool ran = false;
    FrontEndFrameScript() = [&](AppFrontEnd& fe) {
        // The hook is called frame after frame: frames without settings or TC are skipped, and
        // `ran` keeps the script to a single call.
        if (ran || !fe.settings || !fe.common)
            return;
        ran = true;
        script(fe);
        platform::Event quit;
        quit.type = platform::EventType::Quit;
        platform::PushEvent(quit);
    };
    std::string rootText = root.Path();
    char arg0[] = "tovak";
    char arg1[] = "--config-root";
    char* argv[] = {arg0, arg1, rootText.data(), nullptr};
    EXPECT_EQ(RunApplication(3, argv), 0);
    // The hook captures locals of this function by reference, so it must not outlive them.
    FrontEndFrameScript() = nullptr;
    platform::ClearPushedEvents();
    // The script's own checks would pass unnoticed if it never ran.
    EXPECT_TRUE(ran);
}

const std::string kHostileSettings = "[settings]\nblood = " + std::to_string(kHostileBlood) + "\n";

}  // namespace

// Follows one file through three readings: loaded alone it gives 10,000,000, in the running
// program 500, and loaded again after the exit 500, since the clamped value was saved.
TEST(BloodLimit, SettingsFileAtStartUpComesBackSavedClamped)
{
    TempDir root;
    fs::copy(fs::path(TOVAK_DATA_DIR) / "TC", fs::path(root.Path()) / "TC", fs::copy_options::recursive);
    root.Write("Setups/tovak.cfg", kHostileSettings);
    Settings file;
    ASSERT_TRUE(Settings::Load(file, NodeFromNativePath(root / "Setups/tovak.cfg")));
    EXPECT_EQ(file.blood, kHostileBlood) << "a settings file alone does not know the TC's limit";
    int blood = -1, limit = -1;
    RunOnce(root, [&](AppFrontEnd& fe) {
        blood = fe.settings->blood;
        limit = fe.common->C(Constant::BloodLimit);
    });
    EXPECT_EQ(limit, 500);
    EXPECT_EQ(blood, limit);
    Settings saved;
    ASSERT_TRUE(Settings::Load(saved, NodeFromNativePath(root / "Setups/tovak.cfg")));
    EXPECT_EQ(saved.blood, limit);
}

TEST(BloodLimit, EverySourceOfSettingsIsClampedToTheTc)
{
    TempDir root;
    const fs::path tcRoot = fs::path(root.Path()) / "TC";
    fs::copy(fs::path(TOVAK_DATA_DIR) / "TC", tcRoot, fs::copy_options::recursive);
    fs::copy(tcRoot / "quarndell", tcRoot / "lowblood", fs::copy_options::recursive);
    std::string cfg = ReadFile(tcRoot / "lowblood/tc.cfg");
    const std::string key = "BloodLimit = 500";
    // Stops here if the bundled file words its limit differently; replacing at npos would throw.
    ASSERT_NE(cfg.find(key), std::string::npos);
    cfg.replace(cfg.find(key), key.size(), "BloodLimit = " + std::to_string(kLowLimit));
    WriteFile(tcRoot / "lowblood/tc.cfg", cfg);
    WriteFile(fs::path(root.Path()) / "Setups/hostile.cfg", kHostileSettings);
    const FsNode setup = NodeFromNativePath(root / "Setups/hostile.cfg");

    struct Source {
        const char* what;
        std::function<int(AppFrontEnd&)> blood;
        int expected;
    };
    const Source sources[] = {
        {"setup from the main menu",
         [&](AppFrontEnd& fe) {
             EXPECT_TRUE(LoadSetupKeepingCurrent(fe, setup));
             return fe.settings->blood;
         },
         500},
        {"setup from the options selector",
         [&](AppFrontEnd& fe) {
             EXPECT_TRUE(fe.LoadSettings(setup));
             return fe.settings->blood;
         },
         500},
        {"replay header", [](AppFrontEnd& fe) { return ReplayBlood(fe.common, true); }, 500},
        {"replay settings record", [](AppFrontEnd& fe) { return ReplayBlood(fe.common, false); }, 500},
        {"host's match settings",
         [&](AppFrontEnd& fe) { return HostBlood(fe, (tcRoot / "quarndell").string()); }, 500},
        {"TC change",
         [&](AppFrontEnd& fe) {
             // 500 is within the limit of the TC in use, so the drop to 40 can only come from the
             // change to "lowblood".
             fe.settings->blood = 500;
             TcSelectorState selector;
             selector.frontEnd = &fe;
             FileNode node;
             node.name = "lowblood";
             node.node = NodeFromNativePath((tcRoot / "lowblood").string());
             node.nodeOpened = true;
             EXPECT_TRUE(selector.OnSelect(node));
             // Confirms that the new TC is in force before its clamp is judged.
             EXPECT_EQ(fe.common->C(Constant::BloodLimit), kLowLimit);
             return fe.settings->blood;
         },
         kLowLimit},
    };
    RunOnce(root, [&](AppFrontEnd& fe) {
        for (const Source& s : sources)
            EXPECT_EQ(s.blood(fe), s.expected) << s.what;
    });
}
