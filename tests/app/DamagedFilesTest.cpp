// The whole program on a config root holding a damaged, stale or missing file: the window shows
// a box that names the file and the reason (checked in the pixels as presented), no setting is
// lost, and the original file is still on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/FrontEnd.h"
#include "app/Startup.h"
#include "config/Settings.h"
#include "control/ReplayFile.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "platform/Events.h"
#include "platform/Video.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "tests/control/ReplayTestSupport.h"
#include "tests/io/TempDir.h"
#include "ui/FileSelector.h"
#include "ui/MainMenu.h"
#include "ui/ModalBox.h"
#include "ui/ProgramMenus.h"

namespace {

using replaytest::Bytes;

// Drives the real program frame by frame through a hook and reads back the pixels it presented. A
// row of the tables prepares a config root, lists the steps that lead to the box, the texts the
// box must hold and the checks on disk. RunRow takes at most one step a frame, waits for the box
// to fade in, compares the picture with a reference drawing of its text, closes it and quits. The
// checks on disk come after the program has returned, so they see what it saved. The last test has
// a script of its own, as it looks at the menu behind the box.
enum : int { kReturn = 40, kEscape = 41, kDown = 81, kF1 = 58, kF3 = 60, kF5 = 62, kF7 = 64 };
constexpr int kLoadSetupId = 16;
constexpr int kLoadProfileId = 22;

// Sets an environment variable for the lifetime of the object and then puts back what was there.
// The optional tells a variable that was unset, which is removed again, from one that was set to
// an empty text.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            previous = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

void PushKey(int scancode)
{
    platform::Event e;
    e.type = platform::EventType::KeyDown;
    e.scancode = scancode;
    platform::PushEvent(e);
    // The release follows at once with the same scancode, so the key does not stay held for the
    // later steps.
    e.type = platform::EventType::KeyUp;
    platform::PushEvent(e);
}

std::string BundledFile(const std::string& relative)
{
    // Needed only for its Read; the path comes from TOVAK_DATA_DIR, not from this folder.
    TempDir none;
    return none.Read(std::string(TOVAK_DATA_DIR) + "/" + relative);
}

// The settings every row starts from (beside the file it damages).
std::string GoodSettings(const std::string& extra = std::string())
{
    // `extra` goes in ahead of [player1], because in TOML a key belongs to the table header above
    // it; further down it would become a player's value.
    return "[settings]\nlives = 7\ntimeToLose = 300\n" + extra +
           "[player1]\nname = \"Ada\"\n[player2]\nname = \"Bob\"\n";
}

// A replay of the bundled TC, three frames long, with its version byte set to `version`.
Bytes ReplayWithVersion(int version)
{
    auto common = std::make_shared<Common>();
    LoadTc(*common, NodeFromNativePath(std::string(TOVAK_DATA_DIR) + "/TC/quarndell"));
    auto settings = std::make_shared<Settings>();
    Game game(common, settings, std::make_shared<NullSoundPlayer>(), false, 4919u);
    game.level.GenerateRandom(*common, *settings, game.rand);
    for (int i = 0; i < 2; ++i) {
        auto worm = std::make_shared<Worm>(settings->worms[size_t(i)], i);
        game.AddWorm(worm);
        worm->InitWeapons(game);
        game.AddViewport(
            std::make_shared<Viewport>(i == 0 ? ViewRect{0, 0, 158, 158} : ViewRect{160, 0, 318, 158}, i));
    }
    game.ResetWorms();
    Bytes file;
    {
        // The writer lives in its own scope, so it is finished with `file` before the bytes are
        // decompressed.
        ReplayWriter writer(std::make_unique<replaytest::VectorWriter>(&file));
        writer.WriteHeader(game);
        game.StartGame();
        for (int f = 0; f < 3; ++f) {
            writer.WriteFrame();
            game.ProcessFrame();
        }
    }
    Bytes plain = replaytest::Decompress(file);
    // The version can only be patched in the decompressed stream, where it follows the four
    // letters of the tag at offsets 0 to 3. The rest stays as the writer made it, so the version
    // no longer fits the data.
    plain[4] = uint8_t(version);
    return replaytest::Compress(plain);
}

// A replay whose Game blob is followed by more zero bytes than any match records.
Bytes ReplayPastTheCap()
{
    // Nine bytes of head: the tag, version 9 and the blob length 100. The resize adds those 100
    // bytes, then the cap plus 1 MiB, so the stream passes the cap by a clear margin. Zeros
    // compress well, which keeps the file itself small.
    Bytes plain = {'T', 'R', 'P', 'F', 9, 0, 0, 0, 100};
    plain.resize(plain.size() + 100 + kMaxReplayFrameBytes + (1u << 20), 0);
    return replaytest::Compress(plain);
}

// Whether the main window's last presented picture shows `box` at full brightness: every pixel
// of its text (as the box wraps and places it) in the text colour, and the text inside the
// screen.
::testing::AssertionResult BoxPresented(AppFrontEnd& fe, const InfoBoxState& box)
{
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!platform::ReadPixels(fe.mainRenderer, px, w, h) || w < 320 || h < 200)
        return ::testing::AssertionFailure() << "no presented picture";
    // The window shows the 320x200 screen enlarged by a whole factor, and one window pixel is
    // sampled for each screen pixel. With w = 640 the scale is 2, and screen pixel (10, 5) is read
    // at index 2 * 5 * 640 + 2 * 10 = 6420.
    const int scale = w / 320;
    const ScreenSurface& screen = *fe.screen320;
    Font font(*fe.common);
    std::string shown = WrapText(font, box.text, kInfoBoxTextWidth);
    int textH = 0;
    int textW = font.MeasureText(shown, &textH);
    // The box position is the centre of its text, so half the measured size leads to the top left
    // corner.
    int cx = box.x - textW / 2, cy = box.y - textH / 2;
    if (cx < 0 || cy < 0 || cx + textW > 320 || cy + textH > 200)
        return ::testing::AssertionFailure() << "the text leaves the screen: " << textW << "x" << textH;
    // A palette in which colour 6 alone maps to 1. Text drawn through it in colour 6 marks its own
    // pixels in the reference bitmap, whatever the TC's real colours are.
    static std::uint32_t marks[256] = {};
    marks[6] = 1;
    Bitmap reference(320, 200);
    reference.colours = marks;
    font.DrawText(reference, shown, cx, cy, 6);
    int glyphPixels = 0, wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Pixels outside the glyphs are not judged; the frame and the menu behind the box may
            // show anything there.
            if (reference.At(x, y) != 1)
                continue;
            ++glyphPixels;
            wrong += px[static_cast<std::size_t>(scale * y * w + scale * x)] != screen.palette32[6];
        }
    // Guards against a hollow pass: fewer than 100 glyph pixels would mean next to no text was
    // compared, and equal palette entries 6 and 0 would mean a picture faded to black, where text
    // and background look the same.
    if (glyphPixels < 100 || wrong != 0 || screen.palette32[6] == screen.palette32[0])
        return ::testing::AssertionFailure() << wrong << " of " << glyphPixels << " text pixels not shown";
    return ::testing::AssertionSuccess();
}

// One damaged file, from its making to the checks after the exit. An empty list of steps means
// that start-up itself must bring up the box.
struct Row {
    const char* name;
    std::function<void(TempDir&)> prepare;
    // Steps taken one after another, each until it answers true, before the box is awaited.
    std::vector<std::function<bool(AppFrontEnd&, TempDir&)>> steps;
    std::vector<std::string> boxHolds;        // texts the box names (DIR stands for the config root)
    std::function<void(TempDir&)> afterExit;  // no setting lost, the original on disk
};

// Steps of the rows.
bool OnMainMenu(AppFrontEnd& fe) { return dynamic_cast<MainMenuState*>(fe.Top()) != nullptr; }

std::function<bool(AppFrontEnd&, TempDir&)> Key(int scancode)
{
    return [scancode](AppFrontEnd& fe, TempDir&) {
        // Until a state that takes the key is on top, the step answers false and is tried again
        // next frame, so the key is not spent on a box or a screen still opening.
        if (!OnMainMenu(fe) && !dynamic_cast<FileSelectorState*>(fe.Top()))
            return false;
        PushKey(scancode);
        return true;
    };
}

std::function<bool(AppFrontEnd&, TempDir&)> SelectItem(int id)
{
    return [id](AppFrontEnd& fe, TempDir&) {
        // Goes by the item's id, not its place in the menu. Each call presses Down once at most
        // and looks again next frame, when the key has been handled; two items further down takes
        // two presses and a third call that answers true.
        if (fe.currentMenu->SelectedId() == id)
            return true;
        PushKey(kDown);
        return false;
    };
}

// Picks `relative` (under the config root) in the open file selector.
std::function<bool(AppFrontEnd&, TempDir&)> Choose(const std::string& relative)
{
    return [relative](AppFrontEnd& fe, TempDir& dir) {
        auto* selector = dynamic_cast<FileSelectorState*>(fe.Top());
        if (!selector)
            return false;
        // The entry is selected by its full path, and Return then confirms it as a player would.
        EXPECT_TRUE(selector->selector->SelectPath(dir / relative)) << relative;
        PushKey(kReturn);
        return true;
    };
}

std::function<bool(AppFrontEnd&, TempDir&)> CloseBox()
{
    return [](AppFrontEnd& fe, TempDir&) {
        if (!dynamic_cast<InfoBoxState*>(fe.Top()))
            return false;
        PushKey(kEscape);
        return true;
    };
}

// Loads the file from disk, so it shows what the program saved and not what it held in memory.
Settings SavedSettings(TempDir& dir)
{
    Settings s;
    EXPECT_TRUE(Settings::Load(s, NodeFromNativePath(dir / "Setups/tovak.cfg")));
    return s;
}

// The settings of GoodSettings are all still there.
void ExpectGoodSettings(TempDir& dir)
{
    Settings s = SavedSettings(dir);
    EXPECT_EQ(s.lives, 7);
    EXPECT_EQ(s.timeToLose, 300);
    EXPECT_EQ(s.worms[0]->name, "Ada");
    EXPECT_EQ(s.worms[1]->name, "Bob");
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again, as could happen with a root path holding the letters DIR.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const std::string kBrokenToml = "[settings\nlives = = 3\n";
// Well-formed TOML in which only `lives` has the wrong type; blood and the name are there to show
// that the good values are kept.
const std::string kWronglyTyped = "[settings]\nlives = \"many\"\nblood = 50\n[player1]\nname = \"Ada\"\n";

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"damaged setup chosen with LOAD SETUP",
         [](TempDir& d) {
             d.Write("Setups/tovak.cfg", GoodSettings());
             d.Write("Setups/broken.cfg", kBrokenToml);
         },
         {Key(kF7), SelectItem(kLoadSetupId), Key(kReturn), Choose("Setups/broken.cfg")},
         {"Could not load the setup DIR/Setups/broken.cfg", "(line 1)"},
         [](TempDir& d) {
             ExpectGoodSettings(d);
             EXPECT_EQ(d.Read("Setups/broken.cfg"), kBrokenToml);
         }},
        {"damaged profile chosen with LOAD PROFILE",
         [](TempDir& d) {
             d.Write("Setups/tovak.cfg", GoodSettings());
             d.Write("Profiles/bad.toml", "name = \"Cyd\"\nhealth = = 1\n");
         },
         {Key(kF5), SelectItem(kLoadProfileId), Key(kReturn), Choose("Profiles/bad.toml")},
         {"Could not load the profile DIR/Profiles/bad.toml", "(line 2)"},
         [](TempDir& d) {
             ExpectGoodSettings(d);
             EXPECT_EQ(d.Read("Profiles/bad.toml"), "name = \"Cyd\"\nhealth = = 1\n");
         }},
        {"settings file with a parse error",
         [](TempDir& d) { d.Write("Setups/tovak.cfg", kBrokenToml); },
         {},
         {"The settings file DIR/Setups/tovak.cfg did not load", "(line 1)",
          "kept as DIR/Setups/tovak.cfg.bad"},
         [](TempDir& d) {
             // The broken text is found under the .bad name, while a settings file with the
             // default values has taken its old place.
             EXPECT_EQ(d.Read("Setups/tovak.cfg.bad"), kBrokenToml);
             EXPECT_EQ(SavedSettings(d).lives, Settings().lives);
         }},
        {"settings file with a wrongly typed value",
         [](TempDir& d) { d.Write("Setups/tovak.cfg", kWronglyTyped); },
         {},
         {"DIR/Setups/tovak.cfg has values of a wrong type", "settings.lives = 'many'",
          "kept as DIR/Setups/tovak.cfg.bad"},
         [](TempDir& d) {
             EXPECT_EQ(d.Read("Setups/tovak.cfg.bad"), kWronglyTyped);
             // The values that could be read were carried over into the newly saved file.
             Settings s = SavedSettings(d);
             EXPECT_EQ(s.blood, 50);
             EXPECT_EQ(s.worms[0]->name, "Ada");
         }},
        {"missing TC named in the settings",
         [](TempDir& d) { d.Write("Setups/tovak.cfg", GoodSettings("tc = \"gone\"\n")); },
         {},
         {"The TC \"gone\" named in the settings file DIR/Setups/tovak.cfg", "No TC \"gone\"",
          "default TC \"quarndell\""},
         [](TempDir& d) {
             ExpectGoodSettings(d);
             // The default TC serves for this run only; the name the player chose stays in the
             // file.
             EXPECT_EQ(SavedSettings(d).tc, "gone") << "until another TC is picked";
         }},
        {"user-folder weapon file that fails the TC check",
         [](TempDir& d) {
             d.Write("Setups/tovak.cfg", GoodSettings());
             // A copy of the bundled weapon with just its `parts` value changed to 601, so the
             // check can object to nothing else. Lying under the config root, it is read in place
             // of the bundled one.
             std::string weapon = BundledFile("TC/quarndell/weapons/bazooka.cfg");
             d.Write("TC/quarndell/weapons/bazooka.cfg",
                     std::regex_replace(weapon, std::regex("parts = [0-9]+"), "parts = 601"));
         },
         {},
         {"Invalid TC file DIR/TC/quarndell/weapons/bazooka.cfg, key parts: 601",
          "bundled copy of \"quarndell\""},
         [](TempDir& d) {
             ExpectGoodSettings(d);
             EXPECT_EQ(SavedSettings(d).tc, "quarndell");
             // The user's file is neither repaired nor replaced by the bundled copy.
             EXPECT_NE(d.Read("TC/quarndell/weapons/bazooka.cfg").find("parts = 601"), std::string::npos);
         }},
        {"damaged level chosen in the match setup",
         [](TempDir& d) {
             d.Write("Setups/tovak.cfg",
                     GoodSettings("randomLevel = false\nlevelFile = \"" + (d / "Levels/cut.lev") + "\"\n"));
             // Eight bytes with no level data behind them.
             d.Write("Levels/cut.lev", "QDLEVEL2");
         },
         // Start-up already says so; the match start says it again.
         {CloseBox(), Key(kF1)},
         {"Could not load the level DIR/Levels/cut.lev", "not a level"},
         [](TempDir& d) {
             ExpectGoodSettings(d);
             Settings s = SavedSettings(d);
             // The level that failed must not be exchanged for a random one in the saved settings.
             EXPECT_FALSE(s.randomLevel);
             EXPECT_EQ(s.levelFile, d / "Levels/cut.lev");
             EXPECT_EQ(d.Read("Levels/cut.lev"), "QDLEVEL2");
         }},
    };
    return rows;
}

std::vector<Row> ReplayRows()
{
    std::vector<Row> rows;
    struct Replay {
        const char* name;
        const char* file;
        std::function<Bytes()> make;
        const char* reason;
    } const replays[] = {
        {"replay with version 0", "Replays/v0.trp", [] { return ReplayWithVersion(0); },
         "Replay version 0 does not match its data"},
        {"replay with version 6", "Replays/v6.trp", [] { return ReplayWithVersion(6); },
         "Replay version 6 does not match its data"},
        {"replay with version 10", "Replays/v10.trp", [] { return ReplayWithVersion(10); },
         "Replay version is too recent"},
        {"replay inflating past the cap", "Replays/huge.trp", ReplayPastTheCap, "Replay is too large"},
    };
    for (const Replay& r : replays) {
        // The replay is made once, while the rows are built, and shared by the two lambdas below:
        // one writes it, the other compares the file with it. They capture by value, since
        // `replays` is gone when this function returns.
        auto bytes = std::make_shared<Bytes>(r.make());
        std::string file = r.file;
        rows.push_back({r.name,
                        [bytes, file](TempDir& d) {
                            d.Write("Setups/tovak.cfg", GoodSettings());
                            d.Write(file, std::string(bytes->begin(), bytes->end()));
                        },
                        {Key(kF3), Choose(file)},
                        {std::string("Error starting replay playback: ") + r.reason},
                        [bytes, file](TempDir& d) {
                            ExpectGoodSettings(d);
                            EXPECT_EQ(d.Read(file), std::string(bytes->begin(), bytes->end()));
                        }});
    }
    return rows;
}

// A clock that never waits: each frame's delay only moves `now` on.
void UseClockThatNeverWaits(AppFrontEnd& fe, std::uint64_t& now)
{
    // Starting at the front end's own last tick keeps time from jumping on the first frame. Both
    // lambdas refer to `now`, so the caller's variable has to live until the program returns.
    now = fe.lastFrameTicks;
    fe.clock.ticks = [&now] { return now; };
    fe.clock.delay = [&now](std::uint32_t ms) { now += ms; };
}

void PushQuit()
{
    platform::Event e;
    e.type = platform::EventType::Quit;
    platform::PushEvent(e);
}

// Runs the program on a config root prepared by the row, takes its steps, waits for the box,
// checks it in the presented picture, closes it and quits.
void RunRow(const Row& row)
{
    SCOPED_TRACE(row.name);
    TempDir dir;
    row.prepare(dir);
    platform::ClearPushedEvents();
    size_t step = 0;
    int frame = 0, boxFrames = 0;
    std::uint64_t now = 0;
    std::string boxText;
    bool presented = false;
    FrontEndFrameScript() = [&](AppFrontEnd& fe) {
        // The clock is exchanged from inside the hook, as the front end is created by the program
        // itself.
        if (frame++ == 0)
            UseClockThatNeverWaits(fe, now);
        // Ends a run whose box never comes, and tells how many steps were completed.
        if (frame > 3000) {
            ADD_FAILURE() << "no box after " << step << " steps";
            PushQuit();
            return;
        }
        // The text doubles as a flag. It is filled in the frame that checks the box and sends
        // Escape, so the quit follows one frame later, when the box has had time to close.
        if (!boxText.empty()) {  // the box was seen and closed
            PushQuit();
            return;
        }
        // Returning after each step lets the program handle the pushed keys before the next step
        // looks at the state on top.
        if (step < row.steps.size()) {
            if (row.steps[step](fe, dir))
                ++step;
            return;
        }
        auto* box = dynamic_cast<InfoBoxState*>(fe.Top());
        if (!box)
            return;
        // The menu palette fades in over 32 frames; the picture of the frame before is presented.
        if (++boxFrames < 40)
            return;
        // Copied because the box may be gone by the time its text is searched, after the run.
        boxText = box->text;
        EXPECT_TRUE(BoxPresented(fe, *box));
        presented = true;
        PushKey(kEscape);
    };
    std::string rootText = dir.Path();
    char arg0[] = "tovak";
    std::string arg1 = "--config-root=" + rootText;
    char* argv[] = {arg0, arg1.data(), nullptr};
    int rc = RunApplication(2, argv);
    FrontEndFrameScript() = nullptr;
    platform::ClearPushedEvents();

    EXPECT_EQ(rc, 0);
    // Fails a run that ended before the picture was looked at.
    EXPECT_TRUE(presented);
    // Each part is searched for by itself, so the wording between the parts is left open.
    for (const std::string& part : row.boxHolds) {
        std::string want = Replace(part, "DIR", rootText);
        EXPECT_NE(boxText.find(want), std::string::npos) << "box: " << boxText << "\nwanted: " << want;
    }
    // The program has returned and `dir` still exists, so the saved files can be read.
    row.afterExit(dir);
}

struct DamagedFiles : ::testing::Test {
    // The bundled data is read below the config root.
    ScopedEnv data{"QUARNDELL_DATADIR", TOVAK_DATA_DIR};
};

TEST_F(DamagedFiles, EachShowsItsBoxAndKeepsTheSettingsAndTheOriginal)
{
    for (const Row& row : Rows())
        RunRow(row);
}

TEST_F(DamagedFiles, RefusedReplaysShowTheirBoxAndStayOnDisk)
{
    for (const Row& row : ReplayRows())
        RunRow(row);
}

}  // namespace

// A damaged level chosen when the program starts: once its box is closed, the main menu shows
// at full brightness in the TC's colours, and the level chosen is still the one chosen.
TEST_F(DamagedFiles, ABrokenStartLevelLeavesTheMainMenuShown)
{
    TempDir dir;
    dir.Write("Setups/tovak.cfg",
              GoodSettings("randomLevel = false\nlevelFile = \"" + (dir / "Levels/cut.lev") + "\"\n"));
    dir.Write("Levels/cut.lev", "QDLEVEL2");
    platform::ClearPushedEvents();
    int frame = 0, menuFrames = 0;
    bool boxSeen = false, checked = false;
    std::uint64_t now = 0;
    FrontEndFrameScript() = [&](AppFrontEnd& fe) {
        if (frame++ == 0)
            UseClockThatNeverWaits(fe, now);
        // Giving up needs no failure of its own here: `boxSeen` or `checked` is then still false
        // and fails at the end.
        if (checked || frame > 3000) {
            PushQuit();
            return;
        }
        if (!boxSeen) {
            if (dynamic_cast<InfoBoxState*>(fe.Top())) {
                boxSeen = true;
                PushKey(kReturn);
            }
            return;
        }
        // Counts only frames with the main menu on top; the 40 outlast the 32 frames of the
        // palette's fade.
        if (!OnMainMenu(fe) || ++menuFrames < 40)
            return;
        // Set ahead of the assertions, since a failing ASSERT leaves only this lambda; the next
        // frame then still quits.
        checked = true;
        EXPECT_FALSE(fe.settings->randomLevel);
        EXPECT_EQ(fe.settings->levelFile, dir / "Levels/cut.lev");
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(platform::ReadPixels(fe.mainRenderer, px, w, h));
        ASSERT_GE(w, 320);
        ASSERT_GE(h, 200);
        // The presented picture is the menu screen, unfaded.
        const ScreenSurface& screen = *fe.screen320;
        EXPECT_EQ(screen.fade, 32);
        const int scale = w / 320;
        int lit = 0, wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                std::uint32_t shown = px[static_cast<std::size_t>(scale * y * w + scale * x)];
                // The window must match the program's own screen at each of the 64000 sampled
                // pixels.
                wrong += shown != screen.bitmap.At(x, y);
                // Two black pictures would match as well, so pixels with any colour are counted,
                // with the top byte masked off.
                lit += (shown & 0xffffffu) != 0;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(lit, 2000) << "the menu is black";
    };
    std::string arg1 = "--config-root=" + dir.Path();
    char arg0[] = "tovak";
    char* argv[] = {arg0, arg1.data(), nullptr};
    EXPECT_EQ(RunApplication(2, argv), 0);
    FrontEndFrameScript() = nullptr;
    platform::ClearPushedEvents();
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(checked);
    // The damaged level is still on disk as it was written.
    EXPECT_EQ(dir.Read("Levels/cut.lev"), "QDLEVEL2");
}
