/*
 * Drives the file selectors the way the front end would: a test builds a read root, pushes a
 * selector state, marks keys as pressed, then calls Update or Draw itself and looks at the state,
 * the settings or the pixels. Most tests share a fixture with files held in memory and bitmaps
 * whose red channel equals the colour index, so drawing can be checked by number. Tests about
 * native paths, files that vanish and TC folders use a temporary directory instead. Input has to
 * be set before the Update that should see it, and an Update result of false means the selector
 * has finished.
 */
#include "ui/FileSelector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../io/TempDir.h"
#include "config/Settings.h"
#include "control/Controller.h"
#include "io/Stream.h"
#include "platform/InputKeys.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/MainMenu.h"

namespace {

// Keyboard scancodes, not key codes: they go through ScancodeToKey before they reach SetKey.
enum : int { kEnter = 40, kEscape = 41, kRight = 79, kLeft = 80, kDown = 81, kUp = 82 };

// Records what the selectors ask of the front end.
struct RecordingFrontEnd : FrontEnd {
    std::vector<std::string> loadedSettings;
    // Reports success without reading the node or touching the error string, so choosing a setup
    // finishes normally even though the file behind it is empty.
    bool LoadSettings(const FsNode& node, std::string*) override
    {
        loadedSettings.push_back(node.GetPath());
        return true;
    }
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A raw level of the default size (504 x 350): colour 5 everywhere.
std::vector<uint8_t> RawLevel() { return std::vector<uint8_t>(504 * 350, 5); }

// A front end over an in-memory read root, with a 320x200 screen whose palette tells every
// index apart (red = index), a menu background of colour 99 and a font of 4-wide glyphs.
struct SelectorFixture : ::testing::Test {
    // The read root keeps looking into this map, so a test may add files after construction and a
    // selector pushed later will list them.
    MemoryFs files;
    RecordingFrontEnd fe;
    ScreenSurface screen;
    ScreenSurface screen640;
    Bitmap background;
    Bitmap bigBackground;

    SelectorFixture()
    {
        // The names mix .LEV with .lev and upper with lower case. notes.txt and broken.LEV
        // separate the two ways a file can be unfit: the first fails the extension filter, the
        // second is listed but holds 5 bytes where a default level needs 504 * 350 = 176400.
        files.files["Levels/b.LEV"] = RawLevel();
        files.files["Levels/A.LEV"] = RawLevel();
        files.files["Levels/c.lev"] = RawLevel();
        files.files["Levels/notes.txt"] = Bytes("x");
        files.files["Levels/Sub/deep.LEV"] = RawLevel();
        files.files["Levels/broken.LEV"] = Bytes("short");
        files.files["Empty/readme.txt"] = Bytes("x");
        files.files["Setups/one.CFG"] = Bytes("");
        files.files["Profiles/zed.TOML"] = Bytes("name = \"Zed\"\nhealth = 150\n");
        files.files["Replays/r.TRP"] = Bytes("replay");
        fe.readRoot = MakeMemoryFsRoot(files);

        auto common = std::make_shared<Common>();
        common->font.assign(250, FontGlyph{});
        for (FontGlyph& g : common->font) {
            // All characters get the same width, so the width of a text is 4 times its number of
            // characters. With just the first data element set, a drawn glyph shows at its top
            // left corner, the pixel the heading check at (180, 21) reads.
            g.width = 4;
            g.data[0] = 8;
        }
        common->texts[TextKey::Random] = "(random)";
        common->texts[TextKey::SelLevel] = "Select level:";
        for (int i = 0; i < 256; ++i)
            common->classicPalette[i] = {static_cast<uint8_t>(i), 1, 2, 0};
        fe.common = common;
        fe.settings = std::make_shared<Settings>();

        screen.Resize(320, 200);
        // The palette must be in place before UpdatePalette, and that call before the backgrounds
        // copy the colours below. Otherwise the backgrounds would not turn an index into the same
        // pixel as the screen does.
        screen.palette = common->classicPalette;
        screen.UpdatePalette();
        fe.screen320 = &screen;
        screen640.Resize(640, 400);
        screen640.palette = common->classicPalette;
        screen640.UpdatePalette();
        fe.screen640 = &screen640;
        background.Allocate(320, 200);
        background.colours = screen.bitmap.colours;
        background.Clear(99);
        fe.menuBackground = &background;
        bigBackground.Allocate(640, 400);
        bigBackground.colours = screen640.bitmap.colours;
        bigBackground.Clear(99);
        fe.spectatorMenuBackground = &bigBackground;
    }

    // Takes the red byte out of a 32-bit pixel, which is the colour index because palette entry i
    // has red i: a pixel of colour 99 reads back as 99. This holds just for bitmaps using the
    // fixture's colours.
    static int Index(const Bitmap& b, int x, int y) { return static_cast<int>((b.At(x, y) >> 16) & 0xFF); }

    template <class State> State& Push(std::unique_ptr<State> state)
    {
        // The reference is taken before the move, since the pointer is empty afterwards. The front
        // end owns the state from then on, while the test calls Update and Draw through the
        // reference and so sees the return values itself.
        State& s = *state;
        fe.PushState(std::move(state));
        return s;
    }

    // Nothing here sets a key back to false. The tests rely on Update using a press up: three Up
    // presses with an Update after each move three rows, not more.
    void Press(int scancode) { fe.SetKey(static_cast<uint32_t>(ScancodeToKey(scancode)), true); }

    static std::vector<std::string> Names(const FileNode& node)
    {
        std::vector<std::string> out;
        // Looks one level deep and keeps the order of the children. The slash makes a folder
        // differ from a file of the same name.
        for (const auto& child : node.children)
            out.push_back(child->name + (child->isDirectory ? "/" : ""));
        return out;
    }
};

TEST_F(SelectorFixture, ListingPutsFoldersFirstSortsIgnoringCaseAndFiltersByExtensionInAnyCase)
{
    FileSelector selector(fe.common.get());
    selector.SetRoot(fe.readRoot.GetChild("Levels"), LevelFileFilter);
    // The filter goes by extension alone, so broken.LEV is listed although it is no usable level,
    // and c.lev passes in lower case.
    EXPECT_EQ(Names(selector.root), (std::vector<std::string>{"Sub/", "A", "b", "broken", "c"}));
    // Index 1 is the first file, as Sub takes index 0. A node carries three names: the shown one
    // without extension ("A"), the one inside its folder ("A.LEV") and the full path from the read
    // root.
    const FileNode& a = *selector.root.children[1];
    EXPECT_EQ(a.fullPath, "Levels/A.LEV");
    EXPECT_EQ(a.childName, "A.LEV");

    // Without a filter every file is listed, with its extension cut off.
    FileSelector all(fe.common.get());
    all.SetRoot(fe.readRoot.GetChild("Levels"), nullptr);
    EXPECT_EQ(Names(all.root), (std::vector<std::string>{"Sub/", "A", "b", "broken", "c", "notes"}));
}

TEST_F(SelectorFixture, SelectPathOpensTheFileFolderWithTheWaySelected)
{
    FileSelector selector(fe.common.get());
    selector.SetRoot(fe.readRoot, LevelFileFilter);
    ASSERT_TRUE(selector.SelectPath("Levels/Sub/deep.LEV"));
    ASSERT_EQ(selector.current->fullPath, "Levels/Sub");
    ASSERT_NE(selector.SelectedChild(), nullptr);
    EXPECT_EQ(selector.SelectedChild()->fullPath, "Levels/Sub/deep.LEV");
    FileNode* levels = selector.current->parent;
    ASSERT_NE(levels, nullptr);
    // Opening a deep path also sets the selection in the folders above it, so going back up lands
    // on the folder just left and not on the first row.
    EXPECT_EQ(levels->GetMenu().selection, levels->IndexOf(selector.current));
    EXPECT_EQ(selector.root.GetMenu().selection, selector.root.IndexOf(levels));

    // A folder opens itself.
    ASSERT_TRUE(selector.SelectPath("Levels/Sub"));
    EXPECT_EQ(selector.current->fullPath, "Levels/Sub");
}

TEST_F(SelectorFixture, SelectPathOutsideTheRootFailsAndKeepsTheRootShown)
{
    FileSelector selector(fe.common.get());
    selector.SetRoot(fe.readRoot.GetChild("Levels"), LevelFileFilter);
    // In turn: a file that exists but lies beside the root, a missing file, an empty path, and a
    // path that would lead to the existing A.LEV if ".." were resolved. A failed call must leave
    // the current folder alone, so the root is checked after each one.
    for (const char* path : {"Setups/one.CFG", "Levels/missing.LEV", "", "Levels/Sub/../A.LEV"}) {
        EXPECT_FALSE(selector.SelectPath(path)) << path;
        EXPECT_EQ(selector.current, &selector.root) << path;
    }
    EXPECT_TRUE(selector.SelectPath("Levels"));  // the root itself
    EXPECT_EQ(selector.current, &selector.root);
}

TEST_F(SelectorFixture, ListingSkipsNamesThatAreNotOnePathComponent)
{
    // A hand-made listing with names that would leave the folder.
    struct OddDir : FsNodeImp {
        std::string path = "odd";
        const std::string& GetPath() const override { return path; }
        std::vector<DirEntry> List() const override
        {
            // The name a/b.LEV has an extension the filter accepts, so its slash is what has to
            // keep it out. The parent entry and the empty name must go as well, which leaves
            // ok.LEV.
            return {{"..", true}, {"a/b.LEV", false}, {"ok.LEV", false}, {"", false}};
        }
        std::shared_ptr<FsNodeImp> GetChild(const std::string&) const override { return nullptr; }
        std::unique_ptr<io::Reader> TryToReader() const override { return nullptr; }
        std::unique_ptr<io::Writer> TryToWriter() const override { return nullptr; }
        bool Exists() const override { return true; }
    };
    FileSelector selector(fe.common.get());
    selector.SetRoot(FsNode(std::make_shared<OddDir>()), LevelFileFilter);
    EXPECT_EQ(Names(selector.root), (std::vector<std::string>{"ok"}));
}

TEST_F(SelectorFixture, NavigationEntersFoldersGoesBackAndClosesOnEscape)
{
    auto& state = Push(std::make_unique<OptionsSelectorState>());
    FileSelector& sel = *state.selector;
    ASSERT_EQ(sel.current->fullPath, "Setups");

    // Left goes from Setups to the root and leaves Setups selected there, which is the starting
    // row for the Up presses below.
    Press(kLeft);
    EXPECT_TRUE(state.Update());
    ASSERT_EQ(sel.current, &sel.root);
    // At the root Left does nothing.
    Press(kLeft);
    EXPECT_TRUE(state.Update());
    EXPECT_EQ(sel.current, &sel.root);

    // Root: Empty/, Levels/, Profiles/, Replays/, Setups/ with Setups selected; Right enters
    // the selected folder.
    for (int i = 0; i < 3; ++i) {
        Press(kUp);
        EXPECT_TRUE(state.Update());
    }
    Press(kRight);
    EXPECT_TRUE(state.Update());
    EXPECT_EQ(sel.current->fullPath, "Levels");
    Press(kUp);
    EXPECT_TRUE(state.Update());
    EXPECT_EQ(sel.SelectedChild()->name, "Sub");
    // Return on a folder enters it as well.
    Press(kEnter);
    EXPECT_TRUE(state.Update());
    EXPECT_EQ(sel.current->fullPath, "Levels/Sub");

    Press(kEscape);
    EXPECT_FALSE(state.Update());
    EXPECT_TRUE(state.done);
    // No key is pressed before this call: once done is set, the state goes on reporting that it
    // has finished.
    EXPECT_FALSE(state.Update());
    EXPECT_TRUE(fe.loadedSettings.empty());
}

TEST_F(SelectorFixture, PlayerControlsAndGamepadsNavigateToo)
{
    // A front end whose keyboard players hold the given control.
    struct Controls : FrontEnd {
        int pressed = -1;
        bool ControlPressed(int control) override
        {
            if (control != pressed)
                return false;
            // A control answers true once and is then forgotten, like a key press that has been
            // used up. If it stayed set, later queries would see the same press again.
            pressed = -1;
            return true;
        }
    };
    struct Case {
        const char* name;
        int control;  // a keyboard player's control, or -1
        int button;   // a gamepad button, or -1
        bool closes;
        // Tells the outcomes apart where Update's result cannot: going up to the root and merely
        // moving the selection both keep the selector open.
        int depth;  // 0 the root, 1 "Setups"
    };
    const Case cases[] = {
        {"jump control cancels", 6, -1, true, 1},  {"pad B cancels", -1, 1, true, 1},
        {"left control goes up", 2, -1, false, 0}, {"pad left goes up", -1, 13, false, 0},
        {"pad up moves only", -1, 11, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controls controls;
        controls.readRoot = fe.readRoot;
        controls.common = fe.common;
        controls.settings = fe.settings;
        controls.gamepads.resize(1);
        auto state = std::make_unique<OptionsSelectorState>();
        OptionsSelectorState& s = *state;
        controls.PushState(std::move(state));
        // Input is set after PushState, so the Update below is the first to find it.
        controls.pressed = c.control;
        if (c.button >= 0)
            controls.gamepads[0].buttonPressed[c.button] = true;
        EXPECT_EQ(s.Update(), !c.closes);
        EXPECT_EQ(s.selector->current == &s.selector->root, c.depth == 0);
        // A handled button must be cleared, or the next Update would act on it again. Cases
        // without a button look at button 0, which they never set.
        EXPECT_FALSE(controls.gamepads[0].buttonPressed[c.button < 0 ? 0 : c.button]);
    }
}

TEST_F(SelectorFixture, ReturnInAnEmptyFolderDoesNothing)
{
    auto& state = Push(std::make_unique<OptionsSelectorState>());
    // The folder can be opened although readme.txt does not pass the setup filter. It therefore
    // has no rows and SelectedChild is null, the case Return has to cope with.
    ASSERT_TRUE(state.selector->SelectPath("Empty"));
    EXPECT_EQ(state.selector->current->GetMenu().Count(), 0);
    EXPECT_EQ(state.selector->SelectedChild(), nullptr);
    Press(kEnter);
    EXPECT_TRUE(state.Update());
    EXPECT_FALSE(state.done);
    EXPECT_TRUE(fe.loadedSettings.empty());
}

TEST_F(SelectorFixture, TypingSearchesTheNamesAsSubstrings)
{
    FileSelector selector(fe.common.get());
    selector.SetRoot(fe.readRoot.GetChild("Levels"), LevelFileFilter);
    // Of Sub, A, b, broken and c, just broken contains a k, and not at its start, so a search by
    // first letters would find nothing.
    fe.AddTypedScancode(14);  // k, found inside "broken"
    EXPECT_TRUE(selector.HandleInput(fe));
    ASSERT_NE(selector.SelectedChild(), nullptr);
    EXPECT_EQ(selector.SelectedChild()->name, "broken");
}

TEST_F(SelectorFixture, ChoosingASetupOrAProfileLoadsIt)
{
    auto& options = Push(std::make_unique<OptionsSelectorState>());
    Press(kEnter);
    EXPECT_FALSE(options.Update());
    EXPECT_EQ(fe.loadedSettings, (std::vector<std::string>{"Setups/one.CFG"}));

    // The profile is read into this shared object, so the test sees the name and health from
    // zed.TOML through its own pointer.
    auto worm = std::make_shared<WormSettings>();
    auto& profile = Push(std::make_unique<ProfileSelectorState>(worm));
    ASSERT_EQ(profile.selector->current->fullPath, "Profiles");
    Press(kEnter);
    EXPECT_FALSE(profile.Update());
    EXPECT_EQ(worm->name, "Zed");
    EXPECT_EQ(worm->health, 150);
}

TEST_F(SelectorFixture, LevelSelectorStartsAtTheLevelFileAndChoosesFileOrRandom)
{
    // The stored level file decides where the selector opens: in its folder, with that file
    // selected.
    fe.settings->levelFile = "Levels/b.LEV";
    fe.settings->randomLevel = false;
    auto& state = Push(std::make_unique<LevelSelectorState>());
    ASSERT_EQ(state.selector->current->fullPath, "Levels");
    EXPECT_EQ(state.selector->SelectedChild()->name, "b");
    // The random entry heads the root's list.
    ASSERT_EQ(state.selector->root.children.front(), state.randomEntry);
    EXPECT_EQ(state.randomEntry->name, "(random)");

    Press(kUp);  // "A"
    EXPECT_TRUE(state.Update());
    Press(kEnter);
    EXPECT_FALSE(state.Update());
    EXPECT_FALSE(fe.settings->randomLevel);
    EXPECT_EQ(fe.settings->levelFile, "Levels/A.LEV");

    // The second selector opens from what the first one stored, which shows that the saved path
    // can be found again.
    auto& again = Push(std::make_unique<LevelSelectorState>());
    ASSERT_EQ(again.selector->SelectedChild()->fullPath, "Levels/A.LEV");
    Press(kLeft);
    EXPECT_TRUE(again.Update());
    // Going left leaves Levels selected in the root, so the selection is moved to the first row,
    // where the random entry sits.
    again.selector->current->GetMenu().SelectFirst();
    ASSERT_EQ(again.selector->SelectedChild(), again.randomEntry.get());
    Press(kEnter);
    EXPECT_FALSE(again.Update());
    EXPECT_TRUE(fe.settings->randomLevel);
    // Choosing random also empties the level path, so no earlier file stays behind beside the
    // flag.
    EXPECT_TRUE(fe.settings->levelFile.empty());
}

TEST_F(SelectorFixture, LevelPreviewShrinksADefaultLevelByTenIntoFiftyByThirtyFive)
{
    fe.settings->levelFile = "Levels/A.LEV";
    auto& state = Push(std::make_unique<LevelSelectorState>());
    state.Draw();
    // Whole-number division by the step of 10: 504 / 10 = 50 and 350 / 10 = 35. The last preview
    // pixel is therefore at offset (49, 34), and offsets 50 and 51 across and 35 down fall in the
    // cleared border.
    EXPECT_EQ(state.previewWidth, 50);
    EXPECT_EQ(state.previewHeight, 35);
    EXPECT_EQ(Index(background, 134, 162), 5);
    EXPECT_EQ(Index(background, 134 + 49, 162 + 34), 5);
    // The old 52 x 36 rectangle was cleared first.
    EXPECT_EQ(Index(background, 134 + 51, 162), 0);
    EXPECT_EQ(Index(background, 134, 162 + 35), 0);
    EXPECT_EQ(Index(background, 134 + 52, 162), 99);
    EXPECT_EQ(Index(background, 134, 162 + 36), 99);
    // The same level on the spectator background, 252 x 175 at steps 2 and 2.
    EXPECT_EQ(Index(bigBackground, 320 - 126, 400 - 208), 5);
    EXPECT_EQ(Index(bigBackground, 320 - 126 + 251, 400 - 208 + 174), 5);
    EXPECT_EQ(Index(bigBackground, 320 - 126 + 252, 400 - 208), 99);
    // The screen shows the background with the preview from the next frame on.
    state.Draw();
    EXPECT_EQ(Index(screen.bitmap, 140, 170), 5);
    // Its own heading: a box at (178, 20) with the text from (180, 21) in colour 50.
    EXPECT_EQ(Index(screen.bitmap, 179, 20), 0);
    EXPECT_EQ(Index(screen.bitmap, 180, 21), 50);

    // An unreadable level leaves the preview as it was.
    state.selector->current->GetMenu().SelectIndex(
        state.selector->current->IndexOf(state.selector->root.Find("Levels/broken.LEV")));
    state.Draw();
    // The selection counts as previewed even though the 5-byte file gave no picture, while the
    // pixels and the size of the earlier preview remain.
    EXPECT_EQ(state.lastPreviewed, state.selector->SelectedChild());
    EXPECT_EQ(Index(background, 134, 162), 5);
    EXPECT_EQ(state.previewWidth, 50);
}

TEST_F(SelectorFixture, ParentColumnIsDrawnOnlyBelowTheRoot)
{
    auto& state = Push(std::make_unique<OptionsSelectorState>());
    state.Draw();
    // The "Parent directory" label box at (28, 20) and the title label at (178, 20).
    EXPECT_EQ(Index(screen.bitmap, 29, 21), 0);
    EXPECT_EQ(Index(screen.bitmap, 179, 21), 0);
    Press(kLeft);
    state.Update();
    state.Draw();
    // At the root there is no parent to list, so this pixel, one in from the corner of the label
    // box, shows the background again. The earlier label is gone because the frame starts from the
    // background.
    EXPECT_EQ(Index(screen.bitmap, 29, 21), 99);
    EXPECT_EQ(Index(screen.bitmap, 179, 21), 0);
}

TEST_F(SelectorFixture, HeadingShowsTheFolderBelowTheReadRootWithItsNameInSight)
{
    const Font font(*fe.common);  // every character 4 pixels wide
    const std::string root = "/home/player/.local/share/Tovak";
    struct Case {
        const char* title;
        std::string folder;
        int maxWidth;
        const char* heading;
    };
    // Widths are in pixels at 4 per character. "Select level: Levels/Caves/Deep" has 31
    // characters, 124 pixels: it fits in 138 but not in 120, where 14 for the title and space, 3
    // dots and 13 of the path make exactly 30. In the accented case 76 pixels allow 19 characters,
    // so two remain after the dots, and the two bytes of the last letter stay together. The folder
    // starting with root + "2" shares the root's text but is not inside it, so it keeps its full
    // path.
    const Case cases[] = {
        {"Select replay:", root + "/Replays", 138, "Select replay: Replays"},
        {"Select replay:", root, 138, "Select replay:"},  // the read root itself
        {"Select TC:", root + "/TC", 138, "Select TC: TC"},
        {"Select level:", root + "/Levels/Caves/Deep", 138, "Select level: Levels/Caves/Deep"},
        // Cut from the left, whole characters at a time, to fit.
        {"Select level:", root + "/Levels/Caves/Deep", 120, "Select level: ...ls/Caves/Deep"},
        {"Select level:", root + "/Levels/Grotte \xc3\xa9t\xc3\xa9", 76, "Select level: ...t\xc3\xa9"},
        {"Select setup:", "/opt/tovak/data/Setups", 96, "Select setup: .../Setups"},  // elsewhere
        {"Select setup:", root + "2/Setups", 300, "Select setup: /home/player/.local/share/Tovak2/Setups"},
        {"Select replay:", root + "/Replays", 40, "Select replay: ..."},  // no room at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string heading = SelectorHeading(font, c.title, c.folder, root, c.maxWidth);
        EXPECT_EQ(heading, c.heading);
        // Title, space and three dots are the shortest cut heading, 4 bytes longer than the title.
        // That form is kept even when it is too wide: "Select replay: ..." takes 72 pixels where
        // 40 are allowed. The width is therefore checked just for headings that show some of the
        // path.
        if (heading.size() > std::string(c.title).size() + 4) {
            EXPECT_LE(font.MeasureText(heading), c.maxWidth);
        }
    }
}

// What the screen shows, over the program's read root (a user folder over a data folder): the
// label names the listed folder, on the replay and the TC selectors.
TEST_F(SelectorFixture, SelectorTitlesNameTheListedFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "user/Replays");
    std::filesystem::create_directories(dir / "data/TC/mine");
    // The temporary stream is closed at the end of the statement, so the file exists on disk
    // before the read root is built.
    std::ofstream(dir / "data/TC/mine/tc.cfg") << "";
    // Replays exists just under user and TC just under data, so the headings below need the folder
    // name cut out of paths from either half of the joined root.
    fe.readRoot = FsNode(
        JoinNodes(NodeFromNativePath(dir / "user").GetImp(), NodeFromNativePath(dir / "data").GetImp()));
    // Draws one frame and copies the heading area, 142 x 8 pixels from (178, 20). The label lambda
    // must read the same rectangle for the two lists to be comparable.
    auto drawnHeading = [&](FileSelectorState& state) {
        state.Draw();
        std::vector<uint32_t> rows;
        for (int y = 20; y < 28; ++y)
            for (int x = 178; x < 320; ++x)
                rows.push_back(screen.bitmap.At(x, y));
        return rows;
    };
    // Builds the expected pixels by drawing the label on a fresh copy of the background, so
    // nothing left on the screen can get into the comparison.
    auto label = [&](const std::string& text) {
        Bitmap expected;
        expected.CopyFrom(background);
        Font(*fe.common).DrawLabel(expected, text, 178, 20, 50);
        std::vector<uint32_t> rows;
        for (int y = 20; y < 28; ++y)
            for (int x = 178; x < 320; ++x)
                rows.push_back(expected.At(x, y));
        return rows;
    };
    auto& replays = Push(std::make_unique<ReplaySelectorState>());
    EXPECT_EQ(drawnHeading(replays), label("Select replay: Replays"));
    auto& tcs = Push(std::make_unique<TcSelectorState>());
    EXPECT_EQ(drawnHeading(tcs), label("Select TC: TC"));
}

TEST_F(SelectorFixture, ReplaySelectorHandsTheOpenedFileToTheControllerFactory)
{
    std::string handed;
    auto factory = [&](std::unique_ptr<io::Reader> reader,
                       std::shared_ptr<Common> common) -> std::shared_ptr<Controller> {
        EXPECT_EQ(common, fe.common);
        handed = io::ReadWholeStream(*reader);
        // The factory may return null: the selector still finishes, remembers the path and sets
        // the menu action.
        return nullptr;
    };
    auto& state = Push(std::make_unique<ReplaySelectorState>(factory));
    ASSERT_EQ(state.selector->current->fullPath, "Replays");
    Press(kEnter);
    EXPECT_FALSE(state.Update());
    EXPECT_EQ(handed, "replay");
    EXPECT_EQ(fe.lastReplayPath, "Replays/r.TRP");
    EXPECT_EQ(fe.pendingMenuAction, 8);

    // The next visit opens at the last replay.
    files.files["Replays/Old/q.TRP"] = Bytes("q");
    // The last replay path takes precedence over the Replays folder as the place to open.
    fe.lastReplayPath = "Replays/Old/q.TRP";
    auto& next = Push(std::make_unique<ReplaySelectorState>(factory));
    EXPECT_EQ(next.selector->current->fullPath, "Replays/Old");

    // Without a factory the program's replay controller takes the file.
    auto& plain = Push(std::make_unique<ReplaySelectorState>());
    Press(kEnter);
    EXPECT_FALSE(plain.Update());
    ASSERT_NE(fe.controller, nullptr);
    EXPECT_TRUE(fe.controller->IsReplay());
}

TEST_F(SelectorFixture, ReplaySelectorListsRecordingsWhateverTheCaseOfTheirExtension)
{
    files.files["Replays/x.trp"] = Bytes("x");
    files.files["Replays/Y.TRP"] = Bytes("y");
    files.files["Replays/w.tRp"] = Bytes("w");
    files.files["Replays/notes.trpx"] = Bytes("n");
    files.files["Replays/v.lev"] = Bytes("v");
    auto& state = Push(std::make_unique<ReplaySelectorState>());
    ASSERT_EQ(state.selector->current->fullPath, "Replays");
    state.selector->current->GetMenu();
    // r comes from the fixture's r.TRP. Y stands last because case is ignored; sorted by character
    // code it would come before r. The .trpx file shows that the extension must match as a whole.
    EXPECT_EQ(Names(*state.selector->current), (std::vector<std::string>{"r", "w", "x", "Y"}));
}

TEST(ReplaySelector, AFileThatNoLongerOpensThrowsAfterDroppingTheController)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Replays");
    {
        std::ofstream(dir / "Replays/gone.TRP") << "x";
    }
    FrontEnd fe;
    fe.common = std::make_shared<Common>();
    fe.settings = std::make_shared<Settings>();
    fe.readRoot = NodeFromNativePath(dir.Path());
    bool called = false;
    auto state = std::make_unique<ReplaySelectorState>(
        [&](std::unique_ptr<io::Reader>, std::shared_ptr<Common>) -> std::shared_ptr<Controller> {
            called = true;
            return nullptr;
        });
    ReplaySelectorState& s = *state;
    fe.PushState(std::move(state));
    ASSERT_NE(s.selector->SelectedChild(), nullptr);
    // Removed after the selector has listed it, so the entry is still selected but opening it
    // fails.
    std::filesystem::remove(dir / "Replays/gone.TRP");
    fe.SetKey(static_cast<uint32_t>(ScancodeToKey(kEnter)), true);
    try {
        s.Update();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 can match only at the very start, so this tests the beginning of
        // the message and leaves the rest free.
        EXPECT_EQ(std::string(e.what()).rfind("Could not read ", 0), 0u) << e.what();
    }
    // The file is opened before the factory runs, so a failed open never reaches it.
    EXPECT_FALSE(called);
    EXPECT_EQ(fe.controller, nullptr);
    // The path is recorded before the open is tried, so it names the lost file even though Update
    // threw.
    EXPECT_EQ(fe.lastReplayPath, dir.Path() + "/Replays/gone.TRP");
}

TEST(TcSelector, OffersOnlyFoldersWithATcFileAndChoosesThemWithReturn)
{
    TempDir dir;
    // Four kinds of entry: bad has no tc.cfg and is left out, broken has one that cannot be
    // parsed, loose.txt is no folder, and quarndell is a link to a real TC. Listing checks that
    // tc.cfg is there, not that it parses, so broken is offered.
    std::filesystem::create_directories(dir / "TC/bad");
    std::filesystem::create_directories(dir / "TC/broken");
    {
        std::ofstream(dir / "TC/broken/tc.cfg") << "this is [ not toml";
        std::ofstream(dir / "TC/loose.txt") << "x";
    }
    std::filesystem::create_directory_symlink(std::string(TOVAK_DATA_DIR) + "/TC/quarndell",
                                              dir / "TC/quarndell");

    FrontEnd fe;
    // Kept so that the test can compare pointers and tell whether the front end still holds the
    // same object or has got a new one.
    auto oldCommon = std::make_shared<Common>();
    fe.common = oldCommon;
    fe.settings = std::make_shared<Settings>();
    fe.settings->tc = "old";
    fe.readRoot = NodeFromNativePath(dir.Path());
    auto state = std::make_unique<TcSelectorState>();
    TcSelectorState& s = *state;
    fe.PushState(std::move(state));

    std::vector<std::string> names;
    for (const auto& child : s.selector->root.children) {
        names.push_back(child->name);
        // TC folders are listed as plain entries, which is why Right has nothing to enter and
        // Return chooses them.
        EXPECT_FALSE(child->isDirectory);
    }
    ASSERT_EQ(names, (std::vector<std::string>{"broken", "quarndell"}));

    auto press = [&](int scancode) { fe.SetKey(static_cast<uint32_t>(ScancodeToKey(scancode)), true); };
    // Right does not enter a TC folder.
    press(kRight);
    EXPECT_TRUE(s.Update());
    EXPECT_EQ(s.selector->current, &s.selector->root);

    // A TC that fails to load keeps the old one and the screen.
    press(kEnter);
    // The first row is broken. Its load fails, so Update returns true and the common data, the TC
    // name and the menu action are all unchanged.
    EXPECT_TRUE(s.Update());
    EXPECT_EQ(fe.common, oldCommon);
    EXPECT_EQ(fe.settings->tc, "old");
    EXPECT_EQ(fe.pendingMenuAction, -1);

    press(kDown);
    EXPECT_TRUE(s.Update());
    press(kEnter);
    EXPECT_FALSE(s.Update());
    EXPECT_NE(fe.common, oldCommon);
    // The new common data has weapons, so the TC was really loaded and not just replaced by an
    // empty object.
    EXPECT_FALSE(fe.common->weapons.empty());
    EXPECT_EQ(fe.settings->tc, "quarndell");
    EXPECT_EQ(fe.pendingMenuAction, 9);
}

TEST(InstallFileSelectors, FillsEveryFactory)
{
    MainMenuScreens screens;
    InstallFileSelectors(screens);
    // This front end has no read root, common data or settings, so the factories must be able to
    // create the selectors without them. Such data is needed once a state is pushed.
    FrontEnd fe;
    EXPECT_NE(dynamic_cast<LevelSelectorState*>(screens.levelSelector(fe).get()), nullptr);
    EXPECT_NE(dynamic_cast<OptionsSelectorState*>(screens.optionsSelector(fe).get()), nullptr);
    EXPECT_NE(dynamic_cast<ReplaySelectorState*>(screens.replaySelector(fe).get()), nullptr);
    EXPECT_NE(dynamic_cast<TcSelectorState*>(screens.tcSelector(fe).get()), nullptr);
    auto worm = std::make_shared<WormSettings>();
    auto profile = screens.profileSelector(fe, worm);
    ASSERT_NE(dynamic_cast<ProfileSelectorState*>(profile.get()), nullptr);
    // The ASSERT above ends the test on a wrong type, so the static_cast is valid here. The state
    // must hold the very object passed in, as the chosen profile is loaded into it.
    EXPECT_EQ(static_cast<ProfileSelectorState*>(profile.get())->worm, worm);
}

}  // namespace
