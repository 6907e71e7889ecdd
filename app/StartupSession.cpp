/*
 * Runs one session from start-up to saved settings. RunFrontEnd fills a single AppFrontEnd in a
 * fixed order: roots from the command line, then the system, settings, TC, windows and sound,
 * since later steps read what earlier ones stored. LoadSessionSettings and LoadSessionTc fall back
 * to defaults where they can and queue a notice for the menu; a TC that cannot be replaced ends
 * the session with an exception. After the front end's loop the settings are saved and the system
 * is shut down.
 */
#include "app/StartupSession.h"

#include "app/FrontEnd.h"
#include "app/Startup.h"
#include "ai/WormAI.h"
#include "config/Settings.h"
#include "game/Math.h"
#include "game/SoundPlayer.h"
#include "io/Strings.h"
#include "platform/InputKeys.h"
#include "platform/System.h"
#include "render/ScreenSurface.h"
#include "render/SpectatorDraw.h"
#include "render/ViewportDraw.h"
#include "sound/DefaultSoundPlayer.h"
#include "tc/Common.h"
#include "ui/MainMenu.h"

#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// IsStockFile spells out this folder and file name itself, so change them together.
const char* const kSetupsFolder = "Setups";
const char* const kSettingsFile = "tovak.cfg";

FsNode SettingsFileUnder(const FsNode& root) { return root.GetChild(kSetupsFolder).GetChild(kSettingsFile); }

// Puts the previous global sound player back and releases the front end's player.
struct SoundPlayerScope {
    AppFrontEnd& fe;
    ~SoundPlayerScope()
    {
        // The global is a raw pointer, so it is cleared before the player is released; if another
        // player has been installed since, it is left alone.
        if (fe.soundPlayer && GetGlobalSoundPlayer() == fe.soundPlayer.get())
            SetGlobalSoundPlayer(nullptr);
        fe.soundPlayer.reset();
    }
};

}  // namespace

namespace {

void RunFrontEnd(int argc, char** argv)
{
    auto fe = std::make_unique<AppFrontEnd>();
    InstallMainMenu(*fe);
    fe->rand.Seed(static_cast<uint32_t>(std::time(nullptr)));

    CommandLine cmd = ParseCommandLine(argc, argv, std::string());
    fe->readRoot = cmd.readRoot;
    fe->writeRoot = cmd.writeRoot;
    if (cmd.port != 0)
        fe->lanPort = static_cast<std::uint16_t>(cmd.port);

    if (!platform::InitSystem())
        throw std::runtime_error("Could not start SDL: " + platform::LastError());

    BuildKeyMap();
    InitSineTable();
    // The bots' debugging marks, in the player views and the spectator view alike.
    SetAiDebugDrawer(&DrawWormAiDebug<Bitmap>);
    SetSpectatorAiDebugDrawer(&DrawWormAiDebug<Bitmap>);
    fe->StartScreensAndInput();

    LoadSessionSettings(*fe);
    if (!cmd.positional.empty())
        fe->settings->tc = cmd.positional.front();

    // Holds the settings' TC name when the default had to stand in for it, otherwise empty. With
    // "foo" missing, the session runs on the default, yet "foo" is put back before saving unless
    // another TC was chosen.
    std::string missingTc = LoadSessionTc(*fe, cmd.positional.empty());
    std::shared_ptr<Common> common = fe->common;

    fe->screen320->LoadPalettes(*common);
    fe->SetModernColors(fe->settings->modernColors);
    fe->buildId = BuildIdentifier();
    fe->CreateWindows();

    // Declared after `fe`, so it is destroyed first, while the front end it refers to still
    // exists.
    SoundPlayerScope soundScope{*fe};
    fe->soundPlayer = std::make_shared<DefaultSoundPlayer>(common);
    SetGlobalSoundPlayer(fe->soundPlayer.get());

    fe->Run();

    // A TC that was missing at start-up stays the settings' choice until another is picked.
    if (!missingTc.empty() && !fe->tcChosen && fe->settings->tc == Settings().tc)
        fe->settings->tc = missingTc;
    // Nothing is lost but the changed settings: the program still ends normally.
    try {
        SaveStartupSettings(*fe->settings, fe->writeRoot);
    } catch (const std::runtime_error& e) {
        LogWarning(std::string("Could not save the settings: ") + e.what());
    }
}

}  // namespace

FsNode FindTc(const FsNode& readRoot, const std::string& name)
{
    FsNode folder = readRoot.GetChild("TC");
    FsNode tc = folder.GetChild(name);
    FsNode config = tc.GetChild("tc.cfg");
    // Only the presence of tc.cfg is tested here; a broken one shows up later in LoadTc.
    if (config.Exists())
        return tc;
    std::string known;
    for (const DirEntry& entry : folder.List()) {
        if (!entry.isDir || !IsValidPathComponent(entry.name) ||
            !folder.GetChild(entry.name).GetChild("tc.cfg").Exists())
            continue;
        known += (known.empty() ? "" : ", ") + entry.name;
    }
    throw std::runtime_error(
        "No TC \"" + name + "\": could not read " + config.LookedForPaths() +
        (known.empty() ? std::string("; there is no TC") : "; the TCs there are: " + known));
}

// An error outranks wrong values, and a report with neither gives an empty string, which the
// caller takes as no notice.
std::string StartupSettingsNotice(const StartupSettingsReport& report)
{
    std::string text;
    if (!report.error.empty())
        text = "The settings file " + report.path + " did not load: " + report.error +
               ". The settings are the defaults.";
    else if (!report.wrongValues.empty()) {
        text = "The settings file " + report.path + " has values of a wrong type, left out:";
        // As many as the box has room for; the log has them all.
        constexpr size_t kShown = 8;
        // With 10 wrong values, 8 are listed and the line after them says "and 2 more".
        for (size_t i = 0; i < report.wrongValues.size() && i < kShown; ++i)
            text += "\n" + report.wrongValues[i];
        if (report.wrongValues.size() > kShown)
            text += "\nand " + std::to_string(report.wrongValues.size() - kShown) + " more";
        text += "\n";
    } else
        return text;
    std::string kept;
    if (!report.keptAs.empty())
        kept = "The original is kept as " + report.keptAs + ".";
    else if (!report.keepError.empty())
        kept = "The original could not be kept: " + report.keepError + ".";
    // The list of values ends in a newline, so the last sentence starts its own line there; after
    // the error text it needs a space.
    return text + (text.back() == '\n' || kept.empty() ? "" : " ") + kept;
}

void LoadSessionSettings(AppFrontEnd& fe)
{
    auto settings = std::make_shared<Settings>();
    StartupSettingsReport report;
    bool loaded = LoadStartupSettings(*settings, fe.readRoot, fe.writeRoot, &report);
    fe.settings = std::move(settings);
    // A successful load points the node at the read root's file; otherwise it points under the
    // write root.
    fe.settingsNode = SettingsFileUnder(loaded ? fe.readRoot : fe.writeRoot);
    std::string notice = StartupSettingsNotice(report);
    if (!notice.empty())
        fe.menuNotices.push_back(notice);
}

std::string LoadSessionTc(AppFrontEnd& fe, bool fromSettings)
{
    const std::string wanted = fe.settings->tc;
    const std::string fallback = Settings().tc;
    // The TC as the read root has it; then its bundled copy alone (a file of the user folder
    // may break it); then, for a name from the settings file, the default TC the same ways.
    struct Candidate {
        FsNode root;
        std::string name;
        std::string description;
    };
    std::vector<Candidate> candidates{{fe.readRoot, wanted, std::string()}};
    FsNode data = FindDataDirectory();
    // The data directory is worth a second try only when it exists and is not the read root
    // itself.
    bool layered = !data.IsEmpty() && data.GetPath() != fe.readRoot.GetPath();
    auto bundled = [&](const std::string& name) {
        return "the bundled copy of \"" + name + "\" in " + JoinPath(JoinPath(data.GetPath(), "TC"), name);
    };
    if (layered)
        candidates.push_back({data, wanted, bundled(wanted)});
    // A name from the command line gets no default in its place. A settings name other than the
    // default can give four candidates: wanted and then default, each from the read root and then
    // the data directory.
    if (fromSettings && wanted != fallback) {
        candidates.push_back({fe.readRoot, fallback, "the default TC \"" + fallback + "\""});
        if (layered)
            candidates.push_back({data, fallback, bundled(fallback)});
    }
    std::string firstError;
    for (const Candidate& c : candidates) {
        // A fresh object each time, so nothing from a half-loaded TC carries over.
        auto common = std::make_shared<Common>();
        try {
            LoadTc(*common, FindTc(c.root, c.name));
        } catch (const std::runtime_error& e) {
            // The first failure is the one about the TC asked for, so later ones do not replace
            // it.
            if (firstError.empty())
                firstError = e.what();
            continue;
        }
        if (!c.description.empty()) {
            std::string text =
                "The TC \"" + wanted + "\"" +
                (fromSettings ? " named in the settings file " + SettingsFileUnder(fe.readRoot).FoundPath()
                              : "") +
                " could not be loaded: " + firstError + ". Started on " + c.description + ".";
            if (c.name != wanted)
                text += " Pick another TC under TC in the main menu.";
            LogWarning(text);
            fe.menuNotices.push_back(text);
        }
        fe.settings->tc = c.name;
        // The limit belongs to the loaded TC, so clamping has to wait until here.
        ClampBlood(*fe.settings, common->C(Constant::BloodLimit));
        fe.common = common;
        return c.name == wanted ? std::string() : wanted;
    }
    throw std::runtime_error(firstError);
}

void InstallMainMenu(AppFrontEnd& fe)
{
    // Hooks already set are kept; this menu is a fallback with only isStockFile filled in.
    if (!fe.hooks.makeMainMenu)
        fe.hooks.makeMainMenu = [](AppFrontEnd&) -> std::unique_ptr<AppState> {
            MainMenuScreens screens;
            screens.isStockFile = IsStockFile;
            return std::make_unique<MainMenuState>(std::move(screens));
        };
    if (!fe.hooks.readMainMenu)
        fe.hooks.readMainMenu = ReadMainMenuState;
}

int RunSession(int argc, char** argv)
{
    RunFrontEnd(argc, argv);  // everything made there is gone before SDL shuts down
    platform::QuitSystem();
    return 0;
}
